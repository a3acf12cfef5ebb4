/*
 * Reads phrase tables, matches them to voice names and looks phrases up. readPhrases returns a
 * table as a value, and usePhrases moves it into the one static table that both phrase functions
 * read. No lock guards that table, so it must be in place before another thread asks for a phrase.
 */
#include "console/phrases.h"

#include <cctype>
#include <utility>

namespace speech {
namespace {

Phrases& current() {
  static Phrases table;
  return table;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

std::string lower(std::string_view s) {
  std::string out;
  for (const char c : s) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

Phrases readPhrases(std::istream& in) {
  Phrases table;
  std::string line;
  while (std::getline(in, line)) {
    const std::string_view text = trim(line);
    if (text.empty() || text.front() == '#') continue;
    // The blanks around the sign are part of the separator. A line with nothing after it is
    // skipped too, since trimming has already removed the final blank.
    const size_t equals = text.find(" = ");
    if (equals == std::string_view::npos) continue;
    const std::string key(trim(text.substr(0, equals)));
    const std::string value(trim(text.substr(equals + 3)));
    if (key == "language") {
      table.language = lower(value);
    } else if (key == "names") {
      std::string_view rest = value;
      while (!rest.empty()) {
        const size_t comma = rest.find(',');
        const std::string_view name = trim(rest.substr(0, comma));
        if (!name.empty()) table.names.push_back(lower(name));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
      }
    } else {
      // A repeated phrase replaces the earlier one.
      table.words[key] = value;
    }
  }
  return table;
}

bool speaksFor(const Phrases& table, std::string_view name) {
  size_t end = 0;
  while (end < name.size() && std::isalpha(static_cast<unsigned char>(name[end])) != 0) ++end;
  const std::string first = lower(name.substr(0, end));
  // Without this test, a name that starts with no letter would match a table that has no language
  // line.
  if (first.empty()) return false;
  if (first == table.language) return true;
  for (const std::string& n : table.names)
    if (n == first) return true;
  return false;
}

void usePhrases(Phrases table) { current() = std::move(table); }

std::string phrase(std::string_view english) {
  const Phrases& table = current();
  const auto found = table.words.find(english);
  // A phrase missing from the table is said in English, as given.
  return found != table.words.end() ? found->second : std::string(english);
}

std::string phrase(std::string_view english, std::string_view arg) {
  std::string said = phrase(english);
  const size_t at = said.find("{}");
  // Only the first {} is filled; a phrase without one drops arg.
  if (at != std::string::npos) said.replace(at, 2, arg);
  return said;
}

}  // namespace speech
