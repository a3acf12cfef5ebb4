/*
 * Pins how the 80 by 25 text screen behaves: where output leaves the cursor, when it scrolls,
 * which codes only move or ring, and how colours are packed into the attribute byte. Most tests
 * build a Screen directly, set attribute and cursor, write, and then read cells back with
 * coordinates that start at 1. The bell test goes through an attached ScriptedConsole instead,
 * whose log shows what reached the platform. The last test covers the code page table that turns
 * stored codes into glyphs.
 */
#include "console/screen.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "console/colors.h"
#include "console/console.h"
#include "console/scripted.h"
#include "support/screen_expect.h"

namespace {

// A screen whose row y starts with the letter 'A' + y - 1, so that a scroll
// shows as every letter moving up one row.
Screen letteredScreen(uint8_t attr) {
  Screen s;
  s.setAttribute(attr);
  for (int y = 1; y <= Screen::kHeight; ++y) {
    s.gotoXY(1, y);
    s.put(static_cast<uint8_t>('A' + y - 1));
  }
  // The cursor is left at (2,25) and attr stays in force, so callers place the cursor themselves
  // before they write.
  return s;
}

TEST(ScreenWrap, OutputWrapsAfterColumn80AndScrollsOnlyAtTheLastCell) {
  struct Case {
    int x, y;
    const char* text;
    int wantX, wantY;
    bool scrolls;
  };
  const Case cases[] = {
      {5, 1, "ab", 7, 1, false},     // plain output moves right
      {79, 3, "ab", 1, 4, false},    // column 80 written, then the next row
      {80, 24, "x", 1, 25, false},   // into row 25, no scroll yet
      {79, 25, "x", 80, 25, false},  // next to last cell: no scroll
      {80, 25, "x", 1, 25, true},    // the last cell scrolls
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " at (" + std::to_string(c.x) + "," + std::to_string(c.y) +
                 ")");
    Screen s = letteredScreen(7);
    s.gotoXY(c.x, c.y);
    s.write(c.text);
    EXPECT_EQ(s.cursorX(), c.wantX);
    EXPECT_EQ(s.cursorY(), c.wantY);
    // The written text ends up one row higher when the screen scrolled.
    const int rowOfText = c.scrolls ? c.y - 1 : c.y;
    // Only the first character is looked up. For the last case, x is written at (80,25), the
    // scroll carries it to (80,24), and row 1 then shows B instead of A.
    EXPECT_EQ(s.cell(c.x, rowOfText).ch, static_cast<uint8_t>(c.text[0]));
    EXPECT_EQ(s.cell(1, 1).ch, c.scrolls ? 'B' : 'A');
  }
}

TEST(ScreenWrap, ScrollMovesEveryRowUpAndBlanksTheBottomInTheCurrentAttribute) {
  Screen s = letteredScreen(0x17);
  s.setAttribute(0x2E);
  s.gotoXY(80, 25);
  s.put('Z');

  for (int y = 1; y <= 24; ++y) {
    // Row y now holds the letter that began row y + 1: B in row 1, Y in row 24.
    EXPECT_EQ(s.cell(1, y).ch, 'A' + y) << "row " << y;
    EXPECT_EQ(s.cell(1, y).attr, 0x17) << "row " << y;
  }
  // Z was stored before the scroll, so it moves up with its own attribute 0x2E into a row whose
  // first column still has 0x17.
  EXPECT_EQ(s.cell(80, 24), (Cell{'Z', 0x2E}));
  for (int x = 1; x <= Screen::kWidth; ++x)
    EXPECT_EQ(s.cell(x, 25), (Cell{' ', 0x2E})) << "column " << x;
  EXPECT_EQ(s.cursorX(), 1);
  EXPECT_EQ(s.cursorY(), 25);
}

TEST(ScreenCodes, MovingCodesAndTheBellWriteNothing) {
  struct Case {
    const char* name;
    int x, y;
    uint8_t code;
    int wantX, wantY;
    bool bell;
  };
  const Case cases[] = {
      {"backspace", 5, 3, 8, 4, 3, false},  {"backspace at column 1", 1, 3, 8, 1, 3, false},
      {"line feed", 5, 3, 10, 5, 4, false}, {"carriage return", 5, 3, 13, 1, 3, false},
      {"bell", 5, 3, 7, 5, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen s = letteredScreen(7);
    // Characters around the cursor, so that any erasing would show.
    s.gotoXY(1, 3);
    s.write("abcdef");
    s.gotoXY(c.x, c.y);
    // The copy differs in its cursor alone, so comparing whole screens also catches a code that
    // wrote or erased a cell.
    Screen expected = s;
    expected.gotoXY(c.wantX, c.wantY);

    // put returns true just for the bell; ringing it is left to the caller.
    EXPECT_EQ(s.put(c.code), c.bell);
    EXPECT_EQ(s, expected) << "cursor (" << s.cursorX() << "," << s.cursorY() << ")";
  }
}

TEST(ScreenCodes, BellThroughTheConsoleRingsThePlatformBell) {
  ScriptedConsole console;
  putText("a\ab");
  EXPECT_TRUE(testsupport::rowsAre(1, {"ab"}));
  ASSERT_EQ(console.script().events().size(), 1u);
  EXPECT_EQ(console.script().events()[0].kind, ScriptedPlatform::Event::Bell);
  // Written straight to the screen, bells come back as a count, here 2.
  EXPECT_EQ(console::screen().write("\a\a"), 2);
}

TEST(ScreenColour, SetColorKeepsTheBackgroundAndSetAttributeReplacesAll) {
  enum Op { Color, Background, Attribute };
  struct Case {
    const char* name;
    uint8_t start;
    Op op;
    int value;
    uint8_t want;
  };
  // Bits 0 to 3 are the letter colour, 4 to 6 the background, and bit 7 is blink. Setting a colour
  // rewrites the blink bit too: green on 0x9F gives 0x12. Setting a background leaves it alone:
  // blue on 0x8E gives 0x9E.
  const Case cases[] = {
      {"colour on blue", 0x17, Color, color::yellow, 0x1E},
      {"blinking colour on blue", 0x17, Color, color::yellow + color::blink, 0x9E},
      {"colour clears blink", 0x9F, Color, color::green, 0x12},
      {"background keeps colour and blink", 0x8E, Background, color::blue, 0x9E},
      {"background to black", 0x1E, Background, color::black, 0x0E},
      {"attribute replaces the byte", 0x9E, Attribute, 112, 0x70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen s;
    s.setAttribute(c.start);
    switch (c.op) {
      case Color:
        s.setColor(c.value);
        break;
      case Background:
        s.setBackground(c.value);
        break;
      case Attribute:
        s.setAttribute(static_cast<uint8_t>(c.value));
        break;
    }
    EXPECT_EQ(s.attribute(), c.want);
    // A new screen has its cursor at (1,1), so this is the cell read next.
    s.put('x');
    EXPECT_EQ(s.cell(1, 1).attr, c.want);
  }
}

TEST(ScreenColour, AttributeOfComposesTheByteFromNamedColours) {
  EXPECT_EQ(attributeOf(color::yellow, color::blue), 0x1E);
  EXPECT_EQ(attributeOf(color::black, color::lightGrey), 112);            // a wrong key
  // Blink 0x80, cyan 3 in the background bits as 0x30 and black 0 make 0xB0, which is 176.
  EXPECT_EQ(attributeOf(color::black + color::blink, color::cyan), 176);  // a lit key
  EXPECT_EQ(attributeOf(color::white + color::blink, color::lightGrey), 0xFF);
}

TEST(ScreenColour, ClearFillsWithBlanksInTheCurrentAttributeAndHomes) {
  Screen s = letteredScreen(0x4F);
  s.setAttribute(0x1E);
  s.gotoXY(40, 12);
  s.clear();
  // ASSERT ends the test at the first wrong cell instead of reporting up to 2000 of them.
  for (int y = 1; y <= Screen::kHeight; ++y)
    for (int x = 1; x <= Screen::kWidth; ++x) ASSERT_EQ(s.cell(x, y), (Cell{' ', 0x1E}));
  EXPECT_EQ(s.cursorX(), 1);
  EXPECT_EQ(s.cursorY(), 1);
  EXPECT_EQ(s.attribute(), 0x1E);
}

TEST(ScreenText, RowsRenderAsGlyphsWithTrailingBlanksCut) {
  Screen s;
  s.gotoXY(3, 2);
  // The literal is split because the 5 would otherwise be read as a further hex digit of \x9C.
  s.write(
      "\xC9\xCD\xBB \x9C"
      "5");
  // rowText keeps the full width: 8 glyphs and 72 blanks make 80 columns. text cuts the trailing
  // blanks but ends every row with a newline, 1 + 1 + 23 = 25.
  EXPECT_EQ(s.rowText(2), "  ╔═╗ £5" + std::string(72, ' '));
  EXPECT_EQ(s.text(), "\n  ╔═╗ £5\n" + std::string(23, '\n'));
}

TEST(Cp437, EveryCodeRoundTripsThroughADistinctCodePoint) {
  std::set<char32_t> seen;
  for (int c = 1; c <= 255; ++c) {
    const char32_t u = cp437::toUnicode(static_cast<uint8_t>(c));
    // insert reports false for a code point already seen; two codes sharing one could not both
    // come back from fromUnicode.
    EXPECT_TRUE(seen.insert(u).second) << "code " << c << " shares its code point";
    EXPECT_EQ(cp437::fromUnicode(u), static_cast<uint8_t>(c)) << "code " << c;
  }
  const std::vector<std::pair<uint8_t, std::string>> glyphs = {{201, "╔"}, {205, "═"}, {186, "║"},
                                                               {178, "▓"}, {156, "£"}, {'a', "a"}};
  for (const auto& [code, glyph] : glyphs) EXPECT_EQ(cp437::glyphUtf8(code), glyph) << code;
  EXPECT_EQ(cp437::fromUnicode(U'€'), std::nullopt);
}

}  // namespace
