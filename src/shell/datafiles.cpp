/*
 * Finds input files by name, opens them, and loads speech phrases and keyboard templates from
 * them. findDataFile turns a name into a path, openInput accepts only plain files, and
 * openDataFile joins the two. The shipped data is sought in the source tree first when the program
 * runs from its build tree, then in the installed directory. Loading a template fills the shared
 * key table or returns the words for the failure, which loadKeyTemplateOrQuit shows before ending
 * the program.
 */
#include "shell/datafiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/printable.h"
#include "console/console.h"
#include "console/helpers.h"
#include "console/phrases.h"
#include "keyboard/keytable.h"
#include "shell/layoutcommands.h"

namespace {

// stat follows links, so a link to a plain file passes.
bool isPlainFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// True for an executable in the build directory or up to two folders below it: `build/a/b/x`
// counts, `build/a/b/c/x` does not. Any error means the installed data alone is used.
bool runFromBuildTree() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return false;
  const auto build = std::filesystem::weakly_canonical(MORVANE_BUILD_DIR, ec);
  if (ec) return false;
  const auto dir = exe.parent_path();
  return dir == build || dir.parent_path() == build || dir.parent_path().parent_path() == build;
}

}  // namespace

std::string findDataFile(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) return name;
  // Existence alone decides here; whether it is a plain file is tested when it is opened.
  if (::access(name.c_str(), F_OK) == 0) return name;
  std::vector<std::string> places;
  if (runFromBuildTree()) places.emplace_back(MORVANE_SOURCE_DATA_DIR);
  places.emplace_back(MORVANE_INSTALL_DATA_DIR);
  for (const auto& dir : places) {
    const std::string candidate = dir + "/" + name;
    if (isPlainFile(candidate)) return candidate;
  }
  // The unfound name goes back unchanged, so that opening it fails under that name, or
  // loadKeyTemplate can try it as a system layout.
  return name;
}

std::vector<std::string> shippedDataFiles(std::string_view prefix, std::string_view suffix) {
  std::vector<std::string> places;
  if (runFromBuildTree()) places.emplace_back(MORVANE_SOURCE_DATA_DIR);
  places.emplace_back(MORVANE_INSTALL_DATA_DIR);
  for (const std::string& dir : places) {
    std::error_code ec;
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
      const std::string name = entry.path().filename().string();
      // The length test keeps prefix and suffix from overlapping and the subtraction below from
      // wrapping: `speech-` and `.txt` need at least 11 characters.
      if (name.size() >= prefix.size() + suffix.size() && name.rfind(prefix, 0) == 0 &&
          name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
          isPlainFile(entry.path().string()))
        found.push_back(entry.path().string());
    }
    // The places are not merged: the first one with a match supplies the whole list.
    if (!found.empty()) {
      std::sort(found.begin(), found.end());
      return found;
    }
  }
  return {};
}

void choosePhrases(const std::string& voice, const std::string& language) {
  std::vector<speech::Phrases> tables;
  for (const std::string& path : shippedDataFiles("speech-", ".txt")) {
    std::ifstream in;
    if (openInput(in, path)) tables.push_back(speech::readPhrases(in));
  }
  // Every table is tried for the voice before any is tried for the language, so a language match
  // earlier in the list can not win over the voice.
  for (const std::string& name : {voice, language}) {
    for (speech::Phrases& table : tables) {
      if (speech::speaksFor(table, name)) {
        speech::usePhrases(std::move(table));
        return;
      }
    }
  }
  speech::usePhrases({});
}

bool openInput(std::ifstream& stream, const std::string& path) {
  // An open stream can not be opened again, and end or fail marks from its last use would outlast
  // a refusal below.
  if (stream.is_open()) stream.close();
  stream.clear();
  if (!isPlainFile(path)) return false;
  stream.open(path, std::ios::in | std::ios::binary);
  return stream.is_open();
}

bool openDataFile(std::ifstream& stream, const std::string& name) {
  return openInput(stream, findDataFile(name));
}

bool looksLikeTemplate(const std::string& name) {
  // The largest template is a few kilobytes; a sample may be far larger.
  constexpr std::streamsize kMostBytes = 64 * 1024;
  constexpr int kLeastKeys = 20;
  std::ifstream in;
  if (!openDataFile(in, name)) return false;
  std::string text(static_cast<size_t>(kMostBytes) + 1, '\0');
  // One byte beyond the limit is asked for, so that 65536 bytes pass and 65537 show the file is
  // too long. A shorter file sets the fail bit, which is why only bad() is tested.
  in.read(text.data(), kMostBytes + 1);
  const std::streamsize got = in.gcount();
  if (got > kMostBytes || in.bad()) return false;
  text.resize(static_cast<size_t>(got));
  return templateKeys(text) >= kLeastKeys;
}

TemplateLoad loadKeyTemplate(const std::string& name) {
  return loadKeyTemplate(name, findDataFile(name));
}

TemplateLoad loadKeyTemplate(const std::string& name, const std::string& path) {
  static constexpr std::string_view kStart = "Error: ";
  static constexpr std::string_view kEnd = " can not open keyboard template --Quit now";
  TemplateLoad load;
  // A file of that name, else a layout of the system ("system", "xkb:...").
  const std::unique_ptr<std::istream> in = openKeyTemplate(path, name);
  if (!in) {
    load.screenText = std::string(kStart) + name + std::string(kEnd);
    load.message = std::string(kStart) + printable(name) + std::string(kEnd);
    return load;
  }
  loadTemplate(*in);
  load.loaded = true;
  return load;
}

void loadKeyTemplateOrQuit(const std::string& name, const std::string& path) {
  const TemplateLoad load = loadKeyTemplate(name, path);
  if (load.loaded) return;
  gotoXY(10, 10);
  putText(load.screenText);
  console::exitProgram(1, load.message);
}
