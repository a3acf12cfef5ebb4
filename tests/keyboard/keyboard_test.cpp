#include "keyboard/keyboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "base/cp437.h"
#include "console/colors.h"
#include "console/console.h"
#include "console/scripted.h"
#include "keyboard/keytable.h"
#include "support/key_table_loader.h"
#include "support/screen_expect.h"

namespace {

using testsupport::attr;
using testsupport::code;
using testsupport::rowsAre;

constexpr uint8_t kLit = attributeOf(color::black + color::blink, color::cyan);

// The tests draw on a blue background.
constexpr uint8_t onBlue(int colour) { return attributeOf(colour, color::blue); }

// Row 1: a two-cell 1 ! and a two-cell 2 @; row 2: one-cell a A and b B;
// row 3 empty; row 4: one-cell z Z. Every entry has its own colour.
constexpr const char* kTemplate =
    "0 2 3 1\n"
    "2  49 33 14  50 64 13   9 10 11 12\n"
    "2  97 65 4  98 66 1   13 14 2 3\n"
    "0\n"
    "1  122 90 4   5 6\n"
    "2 3 4 5 6 7 8 9 10 12\n";

class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override { setBackground(color::blue); }

  // The cells shown lit, in row order.
  static std::vector<std::pair<int, int>> litCells() {
    std::vector<std::pair<int, int>> lit;
    for (int y = 1; y <= 25; ++y)
      for (int x = 1; x <= 80; ++x)
        if (attr(x, y) == kLit) lit.emplace_back(x, y);
    return lit;
  }

  loadedTemplate template_{kTemplate};
  ScriptedConsole console_;
};

TEST_F(KeyboardTest, LegendsStandAtTheirCellsInUpperCase) {
  struct Origin {
    int16_t x, y;
    std::vector<std::string> rows;  // from origin row + 1 to origin row + 8
  };
  const std::vector<Origin> origins = {
      {2, 10, {"", "      1!   2@", "", "        A    B", "", "", "", "       Z"}},
      {3, 12, {"", "       1!   2@", "", "         A    B", "", "", "", "        Z"}},
  };
  for (const auto& o : origins) {
    SCOPED_TRACE(testing::Message() << "origin " << o.x << "," << o.y);
    clearScreen();
    keyboard board(o.x, o.y);
    board.drawKeys();
    EXPECT_TRUE(rowsAre(o.y + 1, o.rows));
    // Two-cell legends in each entry's colour; a one-cell key in its second's.
    const int row1 = o.y + 2, row2 = o.y + 4;
    EXPECT_EQ(attr(o.x + 5, row1), onBlue(color::lightBlue));
    EXPECT_EQ(attr(o.x + 6, row1), onBlue(color::lightGreen));
    EXPECT_EQ(attr(o.x + 7, row2), onBlue(color::yellow));
    EXPECT_EQ(board.litChar(), 0);
  }
}

TEST_F(KeyboardTest, LightKeyShowsTheKeyInBlackOnCyanBlinking) {
  keyboard board(2, 10);
  board.drawKeys();
  for (int16_t ch : {int16_t{'a'}, int16_t{'A'}}) {
    SCOPED_TRACE(static_cast<char>(ch));
    board.drawKeys();
    board.lightKey(ch);
    EXPECT_EQ(litCells(), (std::vector<std::pair<int, int>>{{9, 14}}));
    EXPECT_EQ(code(9, 14), 'A');
  }
  // lightKey records nothing, so letter practice can light several keys.
  board.lightKey('b');
  board.lightKey('@');
  EXPECT_EQ(litCells(), (std::vector<std::pair<int, int>>{{13, 12}, {9, 14}, {14, 14}}));
  EXPECT_EQ(board.litChar(), 0);
  board.dimKey('a');
  // Dimmed through a: the first entry's colour.
  EXPECT_EQ(attr(9, 14), onBlue(color::lightMagenta));
  EXPECT_EQ(code(9, 14), 'A');
}

TEST_F(KeyboardTest, MoveLightKeepsOneTrackedKeyLit) {
  struct Case {
    const char* name;
    std::vector<int16_t> moves;
    std::vector<std::pair<int, int>> lit;
    int16_t litChar;
  };
  const std::vector<Case> cases = {
      {"first move only lights", {'a'}, {{9, 14}}, 'a'},
      {"a then b", {'a', 'b'}, {{14, 14}}, 'b'},
      {"no key for the character", {'a', '?'}, {{9, 14}}, 'a'},
      {"control character", {'a', 7}, {{9, 14}}, 'a'},
      {"space dims and keeps the old character", {'a', ' '}, {}, 'a'},
      {"after space", {'a', ' ', 'b'}, {{14, 14}}, 'b'},
      {"right cell of a two-cell key", {'!'}, {{8, 12}}, '!'},
      {"left cell after the right", {'!', '1'}, {{7, 12}}, '1'},
      {"same key twice", {'z', 'Z'}, {{8, 18}}, 'Z'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clearScreen();
    keyboard board(2, 10);
    board.drawKeys();
    for (int16_t ch : c.moves) board.moveLight(ch);
    EXPECT_EQ(litCells(), c.lit);
    EXPECT_EQ(board.litChar(), c.litChar);
  }
}

TEST_F(KeyboardTest, DimmedKeysTakeTheirOwnColourAgain) {
  keyboard board(2, 10);
  board.drawKeys();
  board.moveLight('!');
  board.moveLight('1');
  EXPECT_EQ(code(8, 12), '!');
  EXPECT_EQ(attr(8, 12), onBlue(color::lightGreen));
  board.moveLight('b');
  EXPECT_EQ(code(7, 12), '1');
  EXPECT_EQ(attr(7, 12), onBlue(color::lightBlue));
}

TEST_F(KeyboardTest, SpaceAndControlCodesChangeNothing) {
  keyboard board(2, 10);
  board.drawKeys();
  board.moveLight('a');
  const Screen before = console::screen();
  for (int16_t ch : {int16_t{32}, int16_t{10}, int16_t{0}, int16_t{-97}}) {
    board.lightKey(ch);
    board.dimKey(ch);
    if (ch != 32) board.moveLight(ch);
  }
  EXPECT_TRUE(console::screen() == before) << testsupport::dump();
  EXPECT_EQ(board.litChar(), 'a');
}

TEST_F(KeyboardTest, DrawingPutsCursorAndColoursBack) {
  keyboard board(2, 10);
  const std::vector<std::pair<const char*, std::function<void()>>> operations = {
      {"drawKeys", [&] { board.drawKeys(); }},
      {"lightKey", [&] { board.lightKey('b'); }},
      {"dimKey", [&] { board.dimKey('b'); }},
      {"moveLight", [&] { board.moveLight('1'); }},
      {"moveLight of space", [&] { board.moveLight(' '); }},
  };
  setColor(color::yellow + color::blink);
  for (const auto& [name, operation] : operations) {
    SCOPED_TRACE(name);
    gotoXY(40, 3);
    operation();
    EXPECT_EQ(cursorX(), 40);
    EXPECT_EQ(cursorY(), 3);
    putChar('x');
    EXPECT_EQ(attr(40, 3), onBlue(color::yellow + color::blink));
  }
}

TEST_F(KeyboardTest, TwoKeyboardsLightTheirOwnCells) {
  keyboard practice(2, 10);
  keyboard demo(3, 12);
  practice.moveLight('z');
  demo.moveLight('z');
  EXPECT_EQ(litCells(), (std::vector<std::pair<int, int>>{{8, 18}, {9, 20}}));
  practice.moveLight(' ');
  EXPECT_EQ(litCells(), (std::vector<std::pair<int, int>>{{9, 20}}));
}

}  // namespace

// A character of level 3 or 4 lights the key that gives it, shows itself in
// the key's cell (level 3 left, level 4 right), and the note below the
// keyboard says what to hold; the next key takes the note away.
TEST(KeyboardLevels, AnAltGrCharacterLightsItsKeyAndSaysWhatToHold) {
  // a A on one cell with æ and Æ (console codes 145, 146) on AltGr; 1 ! on
  // two cells with @ on level 3 only.
  const loadedTemplate keys(
      "0 0 0 0\n"
      "2  97 65 4  49 33 13   7 7 7 7\n"
      "0\n0\n0\n"
      "2 3 4 5 6 7 8 9 10 12\n"
      "2  1 U+00E6 U+00C6  2 64 0\n");
  ScriptedConsole console;
  keyboard board(2, 10);
  board.drawKeys();
  const int row = 12, aX = 7, oneX = 12;
  const int noteX = board.noteX(), noteY = board.noteY();
  EXPECT_EQ(noteY, 19);

  board.moveLight(145);  // æ
  EXPECT_EQ(code(aX, row), 145);
  EXPECT_EQ(attr(aX, row), kLit);
  EXPECT_EQ(testsupport::text(noteX, noteY, 16), "Hold AltGr      ");

  board.moveLight(146);  // Æ: the same one-cell key
  EXPECT_EQ(code(aX, row), 146);
  EXPECT_EQ(testsupport::text(noteX, noteY, 16), "Hold AltGr+Shift");

  board.moveLight('@');  // level 3 of the two-cell key: its left cell
  EXPECT_EQ(code(aX, row), 'A') << "the a key shows its legend again";
  EXPECT_NE(attr(aX, row), kLit);
  EXPECT_EQ(code(oneX, row), '@');
  EXPECT_EQ(attr(oneX, row), kLit);
  EXPECT_EQ(testsupport::text(noteX, noteY, 16), "Hold AltGr      ");

  board.moveLight('a');
  EXPECT_EQ(code(oneX, row), '1');
  EXPECT_EQ(testsupport::text(noteX, noteY, 16), "                ");
  EXPECT_EQ(attr(aX, row), kLit);

  board.moveLight(146);
  board.moveLight(' ');
  EXPECT_EQ(testsupport::text(noteX, noteY, 16), "                ")
      << "no note at the end of a line";
}

// Legends of any script stand in their cells as the characters themselves,
// and a key without a character (a dead key) shows a blank.
TEST(KeyboardLevels, LegendsOfAnyScriptAreShownAsThemselves) {
  const loadedTemplate keys(
      "0 0 0 0\n"
      "3  U+0439 U+0419 4  U+00F8 U+00D8 13  0 U+00B0 12   7 7 7 7 7 7\n"
      "0\n0\n0\n"
      "2 3 4 5 6 7 8 9 10 12\n");
  ScriptedConsole console;
  keyboard board(2, 10);
  board.drawKeys();
  EXPECT_TRUE(rowsAre(12, {"      Й    øØ    °"}));
  board.moveLight(static_cast<int16_t>(cp437::fromUnicode(U'°').value_or(0)));
  EXPECT_EQ(console::screen().cell(18, 12).ch, U'°');
  EXPECT_EQ(attr(18, 12), kLit);
}

// A legend code from 1 to 31 shows its code page 437 glyph; the four codes
// that only move the cursor (bell, backspace, line feed, carriage return)
// write nothing and ring nothing, so a one-cell key keeps its first legend.
TEST(KeyboardLegends, CodesBelowSpaceShowTheirGlyphs) {
  const loadedTemplate keys(
      "0 0 0 0\n"
      "9  51 21 12  1 31 12  7 8 12  10 13 12  52 7 0  53 8 0  54 10 0  55 13 0  0 -3 12\n"
      "  7 7 7 7 7 7 7 7 7 7 7 7 7 7 7 7 7 7\n"
      "0\n0\n0\n"
      "2 3 4 5 6 7 8 9 10 12\n");
  ScriptedConsole console;
  keyboard board(2, 10);
  board.drawKeys();
  EXPECT_TRUE(rowsAre(12, {"      3§   ☺▼             4    5    6    7"}));
  const auto& events = console.script().events();
  EXPECT_TRUE(std::none_of(events.begin(), events.end(), [](const ScriptedPlatform::Event& e) {
    return e.kind == ScriptedPlatform::Event::Bell;
  }));
}
