/*
 * Renders the console's shared screen as UTF-8 text and compares it with the rows a test expects.
 * Both sides lose their trailing blanks first, and a failure lists each differing row, then the
 * whole screen.
 */
#include "support/screen_expect.h"

#include <sstream>

#include "base/cp437.h"

namespace testsupport {

static std::string trimRight(std::string s) {
  // On a string of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so everything is
  // erased.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

std::string row(int y) { return trimRight(console::screen().rowText(y)); }

std::string text(int x, int y, int n) {
  std::string s;
  // A run that reaches past the right edge ends there, so fewer than n glyphs may come back.
  for (int i = 0; i < n && x + i <= Screen::kWidth; ++i)
    cp437::appendUtf8(s, console::screen().cell(x + i, y).ch);
  return s;
}

std::string inside(int y) { return trimRight(text(2, y, 78)); }

std::string dump() {
  std::ostringstream out;
  for (int y = 1; y <= Screen::kHeight; ++y) {
    out << (y < 10 ? " " : "") << y << "|" << row(y) << "\n";
  }
  return out.str();
}

::testing::AssertionResult rowsAre(int first, const std::vector<std::string>& expected) {
  bool same = true;
  std::ostringstream diff;
  for (size_t i = 0; i < expected.size(); ++i) {
    const int y = first + static_cast<int>(i);
    const std::string actual = row(y);
    const std::string want = trimRight(expected[i]);
    if (actual != want) {
      same = false;
      diff << "row " << y << "\n  expected: |" << want << "|\n  actual:   |" << actual << "|\n";
    }
  }
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << diff.str() << "screen:\n" << dump();
}

}  // namespace testsupport
