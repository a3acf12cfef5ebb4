#pragma once
// Screen comparisons for tests: rows as UTF-8 text, a readable diff on
// failure, and attributes at the cells that matter.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "console/console.h"

namespace testsupport {

// Row y of the console's screen as UTF-8, trailing blanks cut.
std::string row(int y);
// n glyphs of row y from column x, as UTF-8.
std::string text(int x, int y, int n);
// The text inside the frame on row y (columns 2..79), trailing blanks cut.
std::string inside(int y);
inline uint8_t attr(int x, int y) { return console::screen().cell(x, y).attr; }
// The code page 437 code of the cell's character (0 for one it lacks).
inline uint8_t code(int x, int y) {
  return cp437::fromUnicode(console::screen().cell(x, y).ch).value_or(0);
}

// The screen's rows first..first+expected.size()-1 equal the expected texts
// (trailing blanks ignored); on failure both screens are printed.
::testing::AssertionResult rowsAre(int first, const std::vector<std::string>& expected);

// The whole screen, numbered rows, for failure messages.
std::string dump();

}  // namespace testsupport
