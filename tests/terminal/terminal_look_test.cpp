#include "terminal/terminal_look.h"

#include <gtest/gtest.h>

#include <clocale>

#include "console/screen.h"

namespace {

using look::Special;
using look::standIn;

TEST(TerminalLook, PcColoursBecomeTheTerminalsOwn) {
  struct Case {
    int pc, terminal;
  };
  // Blue and red, cyan and brown swap places between the PC and ANSI orders.
  const Case cases[] = {{0, 0}, {1, 4}, {2, 2},  {3, 6},  {4, 1},   {5, 5},  {6, 3},
                        {7, 7}, {8, 8}, {9, 12}, {12, 9}, {14, 11}, {15, 15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pc);
    EXPECT_EQ(look::terminalColour(c.pc), c.terminal);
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

using look::Colours;
using look::Look;
using look::Looks;

// The cells that must stand out on every terminal: the lit key (black on
// cyan), a wrong key (black on light grey), the lit finger bar (blinking),
// a light word; and the screen's own blue and black.
// The glyphs of codes 196 (a line) and 178 (a bar).
constexpr char32_t kLine = U'\u2500', kBar = U'\u2593';
constexpr Cell kLitKey{'F', 0x30};
constexpr Cell kWrongKey{'x', 0x70};
constexpr Cell kLitBar{U'\u2593', 0x80 | 0x1E};  // the bar glyph, 178
constexpr Cell kLightWord{'M', 0x1E};
constexpr Cell kOnBlue{'a', 0x17};
constexpr Cell kOnBlack{'a', 0x07};

TEST(TerminalLook, WithoutColoursReverseVideoBoldAndTheBlinkStandIn) {
  const Looks looks(false, "", Colours::None, false);
  const auto plain = [](const Look& l) { return !l.bold && !l.reverse && l.fg < 0 && l.bg < 0; };
  EXPECT_TRUE(looks.of(kLitKey, false).reverse);
  EXPECT_TRUE(looks.of(kWrongKey, false).reverse);
  EXPECT_TRUE(looks.of(kLightWord, false).bold);
  EXPECT_TRUE(plain(looks.of(kOnBlue, false)));
  EXPECT_TRUE(plain(looks.of(kOnBlack, false)));
  EXPECT_TRUE(looks.blinks(kLitBar));
  EXPECT_EQ(looks.of(kLitBar, false).ch, U'#');
  EXPECT_EQ(looks.of(kLitBar, true).ch, U' ');
}

TEST(TerminalLook, EightColoursShowBrightThroughBold) {
  const Looks looks(false, "", Colours::Eight, false);
  const Look word = looks.of(kLightWord, false);
  EXPECT_TRUE(word.bold);
  EXPECT_EQ(word.fg, 3);  // yellow 14: the terminal's dark yellow, bold
  EXPECT_EQ(word.bg, 4);
  const Look sixteen = Looks(false, "", Colours::Sixteen, false).of(kLightWord, false);
  EXPECT_FALSE(sixteen.bold);
  EXPECT_EQ(sixteen.fg, 11);
}

// --no-blink: the lit bar steady and bright, so nothing needs a blink cycle.
TEST(TerminalLook, SteadyBlinkingCellsAreBrightAndNeverHidden) {
  for (const Colours colours : {Colours::Sixteen, Colours::None}) {
    const Looks looks(false, "", colours, true);
    EXPECT_FALSE(looks.blinks(kLitBar));
    EXPECT_EQ(looks.of(kLitBar, true), looks.of(kLitBar, false));
    EXPECT_EQ(looks.of(kLitBar, true).ch, U'#');
    const Cell brown{'P', 0x80 | 0x16};
    if (colours == Colours::Sixteen) {
      EXPECT_EQ(looks.of(brown, true).fg, 11) << "brown blinking shows as bright yellow";
    } else {
      EXPECT_TRUE(looks.of(brown, true).bold);
    }
  }
}

// The terminal's line-drawing set is used for what it lists in printable
// ASCII; the PC code page bytes of TERM=ansi are no characters outside
// UTF-8, and a listed control character would move the cursor.
TEST(TerminalLook, LineDrawingOnlyFromPrintableCharactersTheTerminalLists) {
  const Looks vt100(false, "``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", Colours::None,
                    false);
  EXPECT_EQ(vt100.of(Cell{kLine, 7}, false), (Look{U'q', true, false, false, -1, -1}));
  EXPECT_EQ(vt100.of(Cell{kBar, 7}, false).ch, U'a');
  EXPECT_TRUE(vt100.usesLineDrawing());
  const Looks ansi(false, "q\304x\263a\261k\277+\020", Colours::Eight, false);
  EXPECT_EQ(ansi.of(Cell{kLine, 7}, false).ch, U'-');
  EXPECT_FALSE(ansi.of(Cell{kLine, 7}, false).alt);
  EXPECT_EQ(ansi.of(Cell{U'\u25BA', 7}, false).ch, U'>');  // code 16
  // A character code page 437 lacks has no stand-in without UTF-8.
  EXPECT_EQ(ansi.of(Cell{U'ж', 7}, false).ch, U'?');
  EXPECT_EQ(ansi.of(Cell{U'ą', 7}, false).ch, U'?');
  EXPECT_FALSE(ansi.usesLineDrawing());
}

TEST(TerminalLook, UnderUtf8TheGlyphsAreUnicode) {
  std::setlocale(LC_ALL, "C.UTF-8");
  const Looks looks(true, "qqxx", Colours::Sixteen, false);
  // Letters of any script, one column wide, are themselves.
  EXPECT_EQ(looks.of(Cell{U'ж', 7}, false).ch, U'ж');
  EXPECT_EQ(looks.of(Cell{U'ą', 7}, false).ch, U'ą');
  EXPECT_EQ(looks.of(Cell{U'ქ', 7}, false).ch, U'ქ');
  // A wide one would shift the rest of the row.
  EXPECT_EQ(looks.of(Cell{U'\u6F22', 7}, false).ch, U'?');
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(looks.of(Cell{kLine, 7}, false).ch, U'\u2500');
  EXPECT_FALSE(looks.of(Cell{kLine, 7}, false).alt);
  EXPECT_EQ(looks.of(Cell{U'\u00A3', 7}, false).ch, U'\u00A3');  // code 156
  EXPECT_EQ(looks.of(Cell{0, 7}, false).ch, U' ');
}

}  // namespace
