/*
 * Turns a keyboard layout named on the command line into a key template, a refusal message,
 * practice words or printed output. Arguments are first tested with namesLayout; the XKB work
 * itself is left to the layouts functions. An existing file takes precedence over a layout of the
 * same name, both when the template is opened and when a command is checked, so the two must keep
 * the same order. The two run functions return the process's exit status and write their messages
 * to standard error.
 */
#include "shell/layoutcommands.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "base/cp437.h"
#include "base/printable.h"
#include "keyboard/xkbcompile.h"
#include "keyboard/xkbregistry.h"
#include "practice/wordlist.h"
#include "shell/datafiles.h"

namespace {

bool localeIsUtf8() {
  // A C program starts in the "C" locale, so without this call nl_langinfo would not report the
  // codeset of the user's environment. The change applies to the whole process and is not undone.
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
         (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// The legends of a layout template that the console's character set lacks:
// without UTF-8 the terminal has no way to show them.
std::string unshownLegends(const layouts::LayoutTemplate& layout) {
  std::string missing;
  int count = 0;
  for (const auto& row : layout.rows)
    for (const layouts::LayoutKey& key : row)
      for (int level = 0; level < 2; ++level) {
        const char32_t c = key.levels[level];
        if (c == 0 || cp437::fromUnicode(c)) continue;
        // Only the first five go into the message, and a character found on two keys takes two of
        // those places. With eight found, five are listed; the result is empty only when none is
        // missing.
        if (++count <= 5) cp437::appendUtf8(missing, c);
      }
  return missing;
}

}  // namespace

std::unique_ptr<std::istream> openKeyTemplate(const std::string& path, const std::string& name,
                                              std::string* error) {
  auto file = std::make_unique<std::ifstream>();
  if (openInput(*file, path)) return file;
  // A name without the form of a layout gets the plain file error; for a layout name the reason
  // comes from templateForArgument instead.
  if (!layouts::namesLayout(name)) {
    if (error) *error = "can not open keyboard template '" + printable(name) + "'";
    return nullptr;
  }
  std::string why;
  const std::optional<std::string> text = layouts::templateForArgument(name, why);
  if (!text) {
    if (error) *error = printable(why);
    return nullptr;
  }
  return std::make_unique<std::istringstream>(*text);
}

std::optional<std::string> layoutRefusal(const CommandLine& cl) {
  std::string name;
  bool onTerminal = true;
  switch (cl.action) {
    case CommandLine::Tutor:
    case CommandLine::Stats:
    case CommandLine::Drill:
      name = filesOf(cl.positional).templ;
      break;
    case CommandLine::MakeCourse:
      name = cl.positional.empty() ? std::string() : cl.positional[0];
      // This action skips the UTF-8 check below, but a layout that gives no template still refuses
      // it.
      onTerminal = false;
      break;
    default:
      return std::nullopt;
  }
  if (!layouts::namesLayout(name)) return std::nullopt;
  std::ifstream file;
  // A file that opens under this name will be used in place of the layout, so there is nothing to
  // refuse.
  if (openInput(file, findDataFile(name))) return std::nullopt;
  std::string error;
  // Called only to learn whether it fails; the template text is dropped.
  if (!layouts::templateForArgument(name, error)) return "morvane: " + printable(error);
  if (!onTerminal || localeIsUtf8()) return std::nullopt;
  // The layout compiled a moment ago is in the data files' cache.
  const std::optional<layouts::LayoutName> layout = layouts::layoutOfArgument(name);
  std::optional<layouts::LayoutTemplate> keys =
      layout ? layouts::compileLayout(*layout, error) : std::nullopt;
  // Without compiled keys the legends can't be checked, and the command goes on.
  if (!keys) return std::nullopt;
  const std::string missing = unshownLegends(*keys);
  if (missing.empty()) return std::nullopt;
  return "morvane: keyboard layout '" + printable(name) + "' has characters (" + missing +
         ") that a terminal without UTF-8 can not show; start it in a UTF-8 locale (LANG=C.UTF-8)";
}

std::vector<std::string> layoutWords(const std::string& templateArgument, size_t count) {
  if (!layouts::namesLayout(templateArgument)) return {};
  const std::optional<layouts::LayoutName> name = layouts::layoutOfArgument(templateArgument);
  if (!name) return {};
  std::vector<std::string> languages;
  for (const layouts::RegistryEntry& e : layouts::registry())
    if (e.name == *name) languages = e.languages;
  const std::string dictionary = wordlist::dictionaryFor(languages);
  if (dictionary.empty()) return {};
  return wordlist::wordsOf(dictionary, count);
}

int runListLayouts() {
  const std::vector<layouts::RegistryEntry>& entries = layouts::registry();
  if (entries.empty()) {
    std::cerr << "morvane: the XKB registry (xkb-data) can not be read\n";
    return 1;
  }
  std::string out;
  for (const layouts::RegistryEntry& e : entries)
    out += e.name.text() + "\t" + e.description + "\n";
  return writeStandardOutput(out);
}

int runMakeTemplate(const std::string& name) {
  // A name that is none, or names no layout the system offers, is a bad
  // value of the option (status 2); data that cannot be read, or a layout
  // that gives no keys, a failure (1). The machine's own layout is never
  // the person's mistake.
  const bool given = name != "system";
  const std::optional<layouts::LayoutName> layout = layouts::layoutOfArgument(name);
  if (!layout) {
    std::cerr << "morvane: '" << printable(name)
              << "' is no keyboard layout name (try --list-layouts)\n";
    return 2;
  }
  std::string error;
  const std::optional<layouts::LayoutTemplate> keys = layouts::compileLayout(*layout, error);
  if (!keys) {
    std::cerr << "morvane: " << printable(error) << " (try --list-layouts)\n";
    return given && !layouts::offered(*layout) ? 2 : 1;
  }
  return writeStandardOutput(layouts::templateText(*keys));
}
