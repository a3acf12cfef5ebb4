/*
 * Checks how finger bars and a pair of palms are drawn on a scripted text console, and how the bar
 * to strike with is lit. The tests build a bipalm from a left and a right bottom corner, or a
 * single finger, call it, then read characters, attributes and the cursor back from the screen. A
 * lit bar is one whose attribute blinks; the selected finger is kept apart from that, so a finger
 * can be selected while no bar is lit. Fingers run 0 to 4 from the left thumb outwards and 5 to 9
 * from the right thumb outwards.
 */
#include "keyboard/palms.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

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

// Character 178 is ▓ in code page 437, the shade the expected rows below show.
constexpr uint8_t kBar = 178;

// The tests draw on a blue background.
constexpr uint8_t onBlue(int colour) { return attributeOf(colour, color::blue); }

// a A on the left little finger, the two-cell 1 ! on the left middle finger,
// j J on the right index finger. Finger colours 2..11 for fingers 0..9.
constexpr const char* kTemplate =
    "0 0 0 0\n"
    "1  49 33 12   7 7\n"
    "2  97 65 4  106 74 6   7 7 7 7\n"
    "0\n"
    "0\n"
    "2 3 4 5 6 7 8 9 10 11\n";

// Columns of fingers 0..9 for corners (2, y) and (79, y).
constexpr int kColumn[10] = {10, 8, 6, 4, 2, 71, 73, 75, 77, 79};

class PalmsTest : public ::testing::Test {
 protected:
  // The members are built before SetUp runs, so the background is set with the console already in
  // place.
  void SetUp() override { setBackground(color::blue); }

  // Finger numbers whose bottom cell on row 20 blinks.
  static std::vector<int> blinkingBars() {
    std::vector<int> lit;
    // Only the bottom cell is read, so a bar counts here whatever its height.
    for (int n = 0; n < 10; ++n)
      if (code(kColumn[n], 20) == kBar && (attr(kColumn[n], 20) & color::blink) != 0)
        lit.push_back(n);
    return lit;
  }
  // Finger numbers whose bottom cell on row 20 shows a bar.
  static std::vector<int> shownBars() {
    std::vector<int> shown;
    for (int n = 0; n < 10; ++n)
      if (code(kColumn[n], 20) == kBar) shown.push_back(n);
    return shown;
  }

  loadedTemplate template_{kTemplate};
  ScriptedConsole console_;
};

TEST_F(PalmsTest, BarsStandAtTheirColumnsAndRows) {
  bipalm palms(2, 20, 79, 20);
  palms.drawFingers();
  // Eight rows, 14 to 21: the empty first and last show that no bar passes the middle finger's top
  // or the bottom row. The middle finger fills 15 to 20, six cells.
  EXPECT_TRUE(rowsAre(
      14, {
              "",
              "     ▓                                                                    ▓",
              "   ▓ ▓                                                                    ▓ ▓",
              "   ▓ ▓ ▓                                                                ▓ ▓ ▓",
              " ▓ ▓ ▓ ▓                                                                ▓ ▓ ▓ ▓",
              " ▓ ▓ ▓ ▓ ▓                                                            ▓ ▓ ▓ ▓ ▓",
              " ▓ ▓ ▓ ▓ ▓                                                            ▓ ▓ ▓ ▓ ▓",
              "",
          }));
  // Finger n has colour n + 2 in kTemplate, so finger 4 stands in colour 6.
  for (int n = 0; n < 10; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(attr(kColumn[n], 20), onBlue(n + 2));
    EXPECT_EQ(palms.bar(n).height(), fingerHeight[static_cast<size_t>(n)]);
  }
  EXPECT_TRUE(blinkingBars().empty());
  // The right thumb is selected from the start, though nothing is lit yet.
  EXPECT_EQ(palms.selected(), 5);
}

TEST_F(PalmsTest, EachHandStandsOnItsOwnBottomRow) {
  bipalm palms(2, 23, 79, 21);
  palms.drawFingers();
  EXPECT_EQ(code(6, 23), kBar);  // left middle: rows 18..23
  EXPECT_EQ(code(6, 18), kBar);
  EXPECT_EQ(code(6, 17), ' ');
  EXPECT_EQ(code(75, 21), kBar);  // right middle: rows 16..21
  EXPECT_EQ(code(75, 16), kBar);
  EXPECT_EQ(code(75, 22), ' ');
}

TEST_F(PalmsTest, AFingerBarGrowsUpwardAndLeavesTheCursorRightOfItsTop) {
  // Column 6, bottom row 20, six cells, yellow: the top is row 20 - 6 + 1 = 15, so the cursor ends
  // at (7, 15).
  finger bar(6, 20, 6, 14);
  setColor(color::white);
  bar.drawLit();
  EXPECT_TRUE(rowsAre(14, {"", "     ▓", "     ▓", "     ▓", "     ▓", "     ▓", "     ▓", ""}));
  EXPECT_EQ(attr(6, 15), onBlue(color::yellow + color::blink));
  EXPECT_EQ(cursorX(), 7);
  EXPECT_EQ(cursorY(), 15);
  // The bar's own colour and blink are not left behind; the white set before is back.
  EXPECT_EQ(currentAttribute(), onBlue(color::white));
  bar.draw();
  EXPECT_EQ(attr(6, 20), onBlue(color::yellow));
}

TEST_F(PalmsTest, ShowFingerLightsTheFingerOfTheCharacter) {
  struct Case {
    const char* name;
    std::vector<int16_t> chars;
    std::vector<int> blinking;
    int16_t selected;
  };
  // The last character that has a finger decides: '?' and 9 have none, so the finger of j stays
  // lit. A two-cell key's finger stands in the template with 10 added, 12 for finger 2.
  const std::vector<Case> cases = {
      {"letter", {'a'}, {4}, 4},
      {"other character of the same key", {'A'}, {4}, 4},
      {"left cell of a two-cell key", {'1'}, {2}, 2},
      {"right cell of a two-cell key", {'!'}, {2}, 2},
      {"right hand", {'a', 'j'}, {6}, 6},
      {"space is the right thumb", {'j', ' '}, {5}, 5},
      {"no key for the character", {'j', '?'}, {6}, 6},
      {"control character", {'j', 9}, {6}, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clearScreen();
    // New palms for each case, since a selection would carry over from the one before.
    bipalm palms(2, 20, 79, 20);
    palms.drawFingers();
    for (int16_t ch : c.chars) palms.showFinger(ch);
    EXPECT_EQ(blinkingBars(), c.blinking);
    EXPECT_EQ(palms.selected(), c.selected);
  }
}

TEST_F(PalmsTest, TheOldSelectionIsRedrawnBeforeTheNewIsLit) {
  bipalm palms(2, 20, 79, 20);
  // A new pair of palms redraws the right thumb first, lit or not.
  palms.showFinger('a');
  EXPECT_EQ(shownBars(), (std::vector<int>{4, 5}));
  EXPECT_EQ(blinkingBars(), (std::vector<int>{4}));

  // A full redraw puts the light out but keeps the selection. That is why finger 4 turns up again
  // on the cleared screen below: selectFinger redraws the old bar plain before it lights finger 7.
  palms.drawFingers();
  EXPECT_TRUE(blinkingBars().empty());
  EXPECT_EQ(palms.selected(), 4);
  clearScreen();
  palms.selectFinger(7);
  EXPECT_EQ(shownBars(), (std::vector<int>{4, 7}));
  EXPECT_EQ(blinkingBars(), (std::vector<int>{7}));

  // Old and new are the same finger here: were the plain redraw to come after the lighting, the
  // bar would end unlit.
  palms.selectFinger(7);
  EXPECT_EQ(blinkingBars(), (std::vector<int>{7}));

  // A number that names no finger leaves everything as it was.
  palms.selectFinger(10);
  palms.selectFinger(-1);
  EXPECT_EQ(blinkingBars(), (std::vector<int>{7}));
  EXPECT_EQ(palms.selected(), 7);
}

TEST_F(PalmsTest, DropFingerLeavesNoBarLit) {
  bipalm palms(2, 20, 79, 20);
  palms.drawFingers();
  palms.showFinger('j');
  palms.dropFinger();
  EXPECT_TRUE(blinkingBars().empty());
  // Dropping puts out the light only; finger 6 stays selected, and the same key must still light
  // it again.
  EXPECT_EQ(palms.selected(), 6);
  palms.showFinger('j');
  EXPECT_EQ(blinkingBars(), (std::vector<int>{6}));
}

TEST_F(PalmsTest, PalmOperationsPutCursorAndColoursBack) {
  bipalm palms(2, 20, 79, 20);
  // Yellow is none of the finger colours 2 to 11, so a colour left behind by a bar would show.
  setColor(color::yellow + color::blink);
  const std::vector<std::function<void()>> operations = {
      [&] { palms.drawFingers(); }, [&] { palms.selectFinger(3); }, [&] { palms.dropFinger(); },
      [&] { palms.showFinger('a'); }, [&] { palms.showFinger(' '); }};
  for (size_t i = 0; i < operations.size(); ++i) {
    SCOPED_TRACE(i);
    // Set anew each time, so that a cursor moved by one operation is not blamed on the next.
    gotoXY(40, 3);
    operations[i]();
    EXPECT_EQ(cursorX(), 40);
    EXPECT_EQ(cursorY(), 3);
    EXPECT_EQ(currentAttribute(), onBlue(color::yellow + color::blink));
  }
}

}  // namespace
