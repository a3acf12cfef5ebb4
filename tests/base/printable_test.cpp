#include "base/printable.h"

#include <gtest/gtest.h>

TEST(Printable, ControlCharactersBecomeEscapes) {
  EXPECT_EQ(printable("plain name.key"), "plain name.key");
  EXPECT_EQ(printable("\033]0;title\a"), "\\033]0;title\\a");
  EXPECT_EQ(printable("a\tb\nc\rd\b\f\v"), "a\\tb\\nc\\rd\\b\\f\\v");
  EXPECT_EQ(printable(std::string("x\0y", 3)), "x\\000y");
  EXPECT_EQ(printable("\x7f"), "\\177");
  // UTF-8 names stay readable.
  EXPECT_EQ(printable("t\xc3\xa4st"), "t\xc3\xa4st");
}

TEST(Printable, C1ControlsAndTheirStrayBytesBecomeEscapes) {
  struct Case {
    std::string in, out;
  } cases[] = {
      // U+009D OSC, U+009C ST, then a lone 0x9B CSI: each could drive a terminal.
      {"/x/\xc2\x9d"
       "0;X\xc2\x9c\x9b"
       "2J",
       "/x/\\302\\2350;X\\302\\234\\2332J"},
      {"\xc2\x80|\xc2\x9f", "\\302\\200|\\302\\237"},
      // Next to them: U+00A0 and U+201B, whose last byte is 0x9B, stay.
      {"\xc2\xa0\xe2\x80\x9b", "\xc2\xa0\xe2\x80\x9b"},
      // A character cut short leaves its bytes stray.
      {"a\xe2\x80", "a\xe2\\200"},
      // Latin-1 bytes that are no control stay as they are.
      {"t\xe4st", "t\xe4st"},
  };
  for (const auto& c : cases) EXPECT_EQ(printable(c.in), c.out) << c.out;
}
