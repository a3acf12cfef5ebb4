// Any bytes as a file of code, the first byte choosing the tab width: every
// row fits the practice screen (a column left for the mark on a row that
// goes on), holds no control character and no trailing blank, and keeps the
// indentation its line has on every row; for a text in ASCII the rows hold
// the file's characters other than blanks, all of them, in order. The
// drill's lines and a timed test's lines keep to their limits too.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "practice/codelines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int tabWidth = data[0] % 20 - 1;  // also outside 1..16, which is clamped
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::vector<CodeRow> rows = codeRows(text, tabWidth);

  bool ascii = true;
  std::u32string wanted;
  for (const char c : text) {
    const auto b = static_cast<uint8_t>(c);
    if (b >= 128) ascii = false;
    if (b > 32 && b < 127) wanted.push_back(b);
  }
  std::u32string got;
  int lastLine = 0;
  size_t lineIndent = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    const CodeRow& r = rows[i];
    const std::u32string t = r.codePoints();
    FUZZ_CHECK(t.size() <= kCodeWidth - (r.continues ? 1 : 0), "row %zu is %zu wide", i, t.size());
    FUZZ_CHECK(t.empty() || t.back() != U' ', "row %zu ends in a blank", i);
    for (const char32_t c : t) FUZZ_CHECK(c >= 32 && c != 127, "row %zu holds a control", i);
    size_t blanks = 0;
    while (blanks < t.size() && t[blanks] == U' ') ++blanks;
    FUZZ_CHECK(t.empty() ? r.indent == 0 : r.indent == blanks, "row %zu: indent %zu of %zu", i,
               r.indent, blanks);
    FUZZ_CHECK(r.line >= lastLine, "row %zu goes back a line", i);
    if (r.line == lastLine && i > 0 && rows[i - 1].continues) {
      FUZZ_CHECK(r.indent == lineIndent, "row %zu does not keep its line's indentation", i);
    }
    lineIndent = r.indent;
    lastLine = r.line;
    FUZZ_CHECK(!r.continues || (i + 1 < rows.size() && rows[i + 1].line == r.line),
               "row %zu goes on in no row", i);
    for (const char32_t c : t)
      if (c != U' ') got.push_back(c);
  }
  if (ascii) FUZZ_CHECK(got == wanted, "the rows lost or changed characters of the text");

  CodeText code;
  code.files.push_back({"fuzz", rows});
  const std::vector<std::string> words = codeWordLines(code, 50);
  FUZZ_CHECK(words.size() <= 50, "%zu drill lines", words.size());
  for (const std::string& l : words)
    FUZZ_CHECK(l.size() <= kCodeWidth, "a drill line of %zu", l.size());
  for (const std::string& l : codeTestLines(code))
    for (const char c : l) FUZZ_CHECK(static_cast<uint8_t>(c) >= 32, "a control in a test line");
  return 0;
}
