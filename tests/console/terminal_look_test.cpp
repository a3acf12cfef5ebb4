#include "console/terminal_look.h"

#include <gtest/gtest.h>

namespace {

using terminal_look::Special;
using terminal_look::standIn;

TEST(TerminalLook, PcColoursBecomeTheTerminalsOwn) {
  struct Case {
    int pc, terminal;
  };
  // Blue and red, cyan and brown swap places between the PC and ANSI orders.
  const Case cases[] = {{0, 0}, {1, 4}, {2, 2},  {3, 6},  {4, 1},   {5, 5},  {6, 3},
                        {7, 7}, {8, 8}, {9, 12}, {12, 9}, {14, 11}, {15, 15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pc);
    EXPECT_EQ(terminal_look::terminalColour(c.pc), c.terminal);
  }
}

// Without UTF-8 nothing may reach the terminal but printable ASCII and its
// line-drawing set: any other byte would show as mojibake.
TEST(TerminalLook, EveryCodeHasAPrintableAsciiStandIn) {
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    const char c = standIn(static_cast<uint8_t>(code)).ascii;
    EXPECT_GE(c, ' ');
    EXPECT_LE(c, '~');
  }
  EXPECT_EQ(standIn('a').ascii, 'a');
  EXPECT_EQ(standIn('a').special, Special::None);
}

TEST(TerminalLook, FramesAndShadesUseTheLineDrawingSet) {
  struct Case {
    uint8_t code;
    Special special;
    char ascii;
  };
  const Case cases[] = {
      // The double frame of every screen.
      {201, Special::ULCorner, '+'},
      {205, Special::HLine, '='},
      {187, Special::URCorner, '+'},
      {186, Special::VLine, '|'},
      {200, Special::LLCorner, '+'},
      {188, Special::LRCorner, '+'},
      // Single and mixed lines by the way they run.
      {196, Special::HLine, '-'},
      {218, Special::ULCorner, '+'},
      {217, Special::LRCorner, '+'},
      {195, Special::LTee, '+'},
      {185, Special::RTee, '+'},
      {209, Special::TTee, '+'},
      {208, Special::BTee, '+'},
      {206, Special::Plus, '+'},
      {184, Special::URCorner, '+'},
      // The finger bars' dark shade, the pound, and accented letters.
      {178, Special::Board, '#'},
      {156, Special::Sterling, 'L'},
      {130, Special::None, 'e'},
      {154, Special::None, 'U'},
      {225, Special::None, 'B'},
      {0, Special::None, ' '},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(standIn(c.code).special, c.special);
    EXPECT_EQ(standIn(c.code).ascii, c.ascii);
  }
}

}  // namespace
