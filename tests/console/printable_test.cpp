/*
 * Checks that printable turns control characters into visible escapes.
 */
#include "console/printable.h"

#include <gtest/gtest.h>

TEST(Printable, ControlCharactersBecomeEscapes) {
  EXPECT_EQ(printable("plain name.key"), "plain name.key");
  EXPECT_EQ(printable("\033]0;title\a"), "\\033]0;title\\a");
  EXPECT_EQ(printable("a\tb\nc\rd\b\f\v"), "a\\tb\\nc\\rd\\b\\f\\v");
  // The explicit length 3 keeps the NUL, at which a plain literal would end.
  EXPECT_EQ(printable(std::string("x\0y", 3)), "x\\000y");
  EXPECT_EQ(printable("\x7f"), "\\177");
  // UTF-8 names stay readable.
  EXPECT_EQ(printable("t\xc3\xa4st"), "t\xc3\xa4st");
}
