#include "practice/codelines.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include "base/charset.h"
#include "base/cp437.h"
#include "base/graphemes.h"
#include "base/utf8.h"

namespace {

constexpr char32_t kBlank = U' ';
constexpr char32_t kTab = U'\t';
constexpr char32_t kNoSuchKey = U'\uFFFD';

bool isControl(char32_t c) { return c < 32 || c == 127 || utf8::isC1(c); }

// The text's code points: as UTF-8 when the whole of it is well-formed,
// else byte for byte as code page 437 (an old file of the PC, Latin-1).
std::u32string decoded(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  bool wellFormed = true, ascii = true;
  for (size_t i = 0; i < text.size() && wellFormed;) {
    const std::optional<utf8::Decoded> d = utf8::decodeAt(text, i);
    wellFormed = d && !d->incomplete;
    if (wellFormed) i += d->length;
    ascii = ascii && wellFormed && d->codePoint < 128;
  }
  if (ascii) return std::u32string(text.begin(), text.end());
  if (wellFormed) {
    // A character a column, as the reader sees it: an accent written apart
    // composed with its letter, what is never seen dropped, and a cluster
    // that composes to no one character standing as one that no key types.
    // Controls (a carriage return with its line feed) go on as they are.
    graphemes::forEachComposed(text, [&out](std::u32string_view cluster) {
      if (cluster.size() == 1 || (!cluster.empty() && isControl(cluster[0]))) {
        out.append(cluster);
      } else if (cluster.size() > 1) {
        out.push_back(kNoSuchKey);
      }
    });
    return out;
  }
  // Below 128 it is ASCII, its line feeds and tabs with it, not the glyphs
  // code page 437 draws for those codes.
  for (const char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    out.push_back(byte < 128 ? char32_t{byte} : cp437::toUnicode(byte));
  }
  return out;
}

enum class Kind { blank, word, symbol };

Kind kindOf(char32_t c) {
  if (c == kBlank) return Kind::blank;
  if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') ||
      c == U'_' || charset::isLetter(c))
    return Kind::word;
  return Kind::symbol;
}

size_t leadingBlanks(const std::u32string& s) {
  const size_t at = s.find_first_not_of(kBlank);
  return at == std::u32string::npos ? s.size() : at;
}

void trimEnd(std::u32string& s) {
  const size_t last = s.find_last_not_of(kBlank);
  s.resize(last == std::u32string::npos ? 0 : last + 1);
}

// Where a row of a line too wide ends: the start of the token the next row
// begins with, so that what stands before it, trailing blanks off, leaves a
// column for the mark.
size_t cutOf(const std::u32string& s, size_t indent) {
  const size_t room = kCodeWidth - 1;
  // Before a token that follows a blank, in the second half of the row.
  for (size_t p = std::min(room + 1, s.size() - 1); p > (indent + room) / 2; --p)
    if (s[p] != kBlank && s[p - 1] == kBlank) return p;
  // Between a word and a symbol.
  for (size_t p = room; p > indent + 1; --p)
    if (kindOf(s[p]) != kindOf(s[p - 1]) && s[p] != kBlank) return p;
  // A token wider than the row itself.
  return room;
}

std::string utf8Of(const std::u32string& s) {
  std::string out;
  out.reserve(s.size());
  for (const char32_t c : s) cp437::appendUtf8(out, c);
  return out;
}

}  // namespace

std::u32string CodeRow::codePoints() const {
  std::u32string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const std::optional<utf8::Decoded> d = utf8::decodeAt(text, i);
    if (!d || d->incomplete) break;  // never: the row was written as UTF-8
    out.push_back(d->codePoint);
    i += d->length;
  }
  return out;
}

bool CodeText::anyLine() const {
  for (const CodeFile& f : files)
    for (const CodeRow& r : f.rows)
      if (!r.text.empty()) return true;
  return false;
}

std::vector<CodeRow> codeRows(std::string_view fileText, int tabWidth) {
  const auto tab = static_cast<size_t>(std::clamp(tabWidth, kLeastTabWidth, kMostTabWidth));
  const std::u32string text = decoded(fileText);
  std::vector<CodeRow> rows;
  int lineNumber = 0;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find(U'\n', start);
    if (end == std::u32string::npos) end = text.size();
    ++lineNumber;
    std::u32string line;
    for (size_t i = start; i < end; ++i) {
      const char32_t c = text[i];
      if (c == kTab) {
        line.append(tab - line.size() % tab, kBlank);
      } else if (!isControl(c) && c != 0xFEFF) {
        line.push_back(c);
      }
    }
    start = end + 1;
    trimEnd(line);
    size_t indent = leadingBlanks(line);
    if (line.size() > kCodeWidth) {
      // Rows that go on keep the indentation, which must leave them room.
      if (indent > kCodeWidth / 2) {
        line.erase(0, indent - kCodeWidth / 2);
        indent = kCodeWidth / 2;
      }
      // Each row is cut from a window of one row's width, so that a
      // minified file's one long line costs no more than its many rows.
      const std::u32string pad(indent, kBlank);
      std::u32string_view rest = std::u32string_view(line).substr(indent);
      while (indent + rest.size() > kCodeWidth) {
        std::u32string window = pad;
        window += rest.substr(0, kCodeWidth + 1 - indent);
        const size_t cut = cutOf(window, indent);
        std::u32string head = window.substr(0, cut);
        trimEnd(head);
        rows.push_back({utf8Of(head), indent, true, lineNumber});
        rest.remove_prefix(cut - indent);
        while (!rest.empty() && rest.front() == kBlank) rest.remove_prefix(1);
      }
      // rest still looks into line: the last row is made apart from it.
      std::u32string last = pad;
      last += rest;
      line = std::move(last);
    }
    rows.push_back({utf8Of(line), line.empty() ? 0 : indent, false, lineNumber});
  }
  return rows;
}

std::vector<std::string> identifierParts(std::string_view identifier) {
  std::vector<std::string> parts;
  std::string part;
  const auto isLower = [](char c) { return c >= 'a' && c <= 'z'; };
  const auto isUpper = [](char c) { return c >= 'A' && c <= 'Z'; };
  const auto flush = [&] {
    if (!part.empty()) parts.push_back(std::move(part));
    part.clear();
  };
  for (size_t i = 0; i < identifier.size(); ++i) {
    const char c = identifier[i];
    if (!isLower(c) && !isUpper(c)) {
      flush();  // an underscore, a digit
      continue;
    }
    if (!part.empty() && isUpper(c)) {
      const char before = part.back();
      const bool nextLower = i + 1 < identifier.size() && isLower(identifier[i + 1]);
      if (isLower(before) || (isUpper(before) && nextLower)) flush();
    }
    part.push_back(c);
  }
  flush();
  return parts;
}

std::vector<std::string> codeWordLines(const CodeText& code, size_t maxLines) {
  // Each word with its count, in the order of its first appearance.
  std::vector<std::pair<std::string, size_t>> counted;
  std::map<std::string, size_t, std::less<>> index;
  const auto count = [&](std::string word) {
    const auto [at, added] = index.try_emplace(word, counted.size());
    if (added) counted.emplace_back(std::move(word), 0);
    ++counted[at->second].second;
  };
  const auto isIdentifierChar = [](char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') ||
           c == U'_';
  };
  const auto isSymbol = [](char32_t c) { return c > 32 && c < 127 && kindOf(c) == Kind::symbol; };
  constexpr size_t kShortestRun = 2, kLongestRun = 4;
  for (const CodeFile& f : code.files)
    for (const CodeRow& r : f.rows) {
      const std::u32string t = r.codePoints();
      for (size_t i = 0; i < t.size();) {
        size_t j = i;
        if (isIdentifierChar(t[i])) {
          std::string identifier;
          for (; j < t.size() && isIdentifierChar(t[j]); ++j)
            identifier.push_back(static_cast<char>(t[j]));
          for (std::string& part : identifierParts(identifier)) count(std::move(part));
        } else if (isSymbol(t[i])) {
          std::string run;
          for (; j < t.size() && isSymbol(t[j]); ++j) run.push_back(static_cast<char>(t[j]));
          // A ruler of a comment ("//======") is no sequence the code types.
          if (run.size() >= kShortestRun && run.size() <= kLongestRun) count(std::move(run));
        } else {
          j = i + 1;
        }
        i = j;
      }
    }
  std::stable_sort(counted.begin(), counted.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });

  // The words as often as the lines hold, in proportion to their counts;
  // each word at least once, the commonest first.
  size_t characters = 0;
  for (const auto& [word, n] : counted) characters += n * (word.size() + 1);
  const double room = static_cast<double>(maxLines) * static_cast<double>(kCodeWidth - 8);
  const double scale =
      characters == 0 ? 1.0 : std::min(1.0, room / static_cast<double>(characters));
  std::vector<std::string> lines;
  std::string line;
  const auto put = [&](const std::string& word) {
    if (!line.empty() && line.size() + 1 + word.size() > kCodeWidth) {
      lines.push_back(std::move(line));
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
  };
  for (const auto& [word, n] : counted) {
    const auto times =
        std::max<size_t>(1, static_cast<size_t>(static_cast<double>(n) * scale + 0.5));
    for (size_t k = 0; k < times && lines.size() < maxLines; ++k) put(word);
  }
  if (!line.empty() && lines.size() < maxLines) lines.push_back(std::move(line));
  return lines;
}

std::string codeDrillText(const CodeText& code) {
  std::string text;
  for (const std::string& line : codeWordLines(code)) text += line + "\n";
  return text;
}

std::vector<std::string> codeTestLines(const CodeText& code) {
  std::vector<std::string> lines;
  for (const CodeFile& f : code.files)
    for (const CodeRow& r : f.rows) {
      std::string line;
      // Code page 437 draws arrows and the like for codes below 32 (→ is
      // 26), which as codes of a line would act on the screen.
      const std::u32string t = r.codePoints();
      for (size_t i = r.indent; i < t.size(); ++i)
        if (const std::optional<uint8_t> c = charset::fromCodePoint(t[i]); c && *c >= 32)
          line.push_back(static_cast<char>(*c));
      if (line.find_first_not_of(' ') != std::string::npos) lines.push_back(std::move(line));
    }
  return lines;
}
