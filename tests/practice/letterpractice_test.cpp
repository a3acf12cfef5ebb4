/*
 * Checks the letter drill mode, from choosing the letters to typing the drill built from them.
 * Each test scripts its keys first and then calls nextSample or run, which reads them. Where the
 * mode would go on waiting for input, the exhausted script ends the call with ScriptEnd, so the
 * checks see the screen exactly as it stood at that moment.
 */
#include <gtest/gtest.h>

#include <string>

#include "console/colors.h"
#include "practice/modes.h"
#include "practice_fixture.h"
#include "support/scripted_keys.h"

namespace {

using practicetest::inside;
using practicetest::litFinger;
using practicetest::litKeys;
using testsupport::attr;
using testsupport::row;
using testsupport::rowsAre;

// Opens the inherited sample to the tests, so a drill can be compared as built, without reading it
// back from the screen.
class LetterProbe : public letterPractice {
 public:
  const std::string& drill() const { return sample; }
};

constexpr char kBackspace = 8;

// The base class is constructed first, so the keyboard template and the scripted console already
// exist when mode is built.
class LetterPracticeTest : public practicetest::PracticeTest {
 protected:
  LetterProbe mode;
};

TEST_F(LetterPracticeTest, DrillLinesRepeatTheEntryToNearlyAFullRow) {
  const std::string thirtyFive = "qwertyuiopasdfghjklzxcvbnm123qwerty";
  ASSERT_EQ(thirtyFive.size(), 35u);
  struct Case {
    std::string keys;
    std::string drill;
  };
  std::string js;
  for (int i = 0; i < 39; ++i) js += i == 0 ? "j" : " j";
  std::string asdf;
  // Fifteen copies with single spaces between them take 60 + 14 = 74 characters; a sixteenth would
  // make 79, which no longer fits. The 39 copies of j above come to 39 + 38 = 77.
  for (int i = 0; i < 15; ++i) asdf += i == 0 ? "asdf" : " asdf";
  for (const Case& c : {
           Case{std::string(1, kEnter), std::string(77, ' ')},
           Case{"j\r", js},
           Case{"asdf\r", asdf},
           // The 35th character ends the entry at once; the x is left unread.
           Case{thirtyFive + "x", thirtyFive + " " + thirtyFive},
       }) {
    SCOPED_TRACE(c.keys);
    freshConsole();
    LetterProbe p;
    script().type(c.keys);
    ASSERT_EQ(p.nextSample(), 1);
    EXPECT_EQ(p.drill(), c.drill);
    // The echo is gone and nothing is left lit.
    EXPECT_EQ(row(8), "");
    EXPECT_EQ(litKeys(), "");
    EXPECT_EQ(litFinger(), -1);
  }
  // freshConsole replaces the script for each case, so this sees just the last one: 36 keys
  // scripted, 35 read.
  EXPECT_EQ(script().keysLeft(), 1u);
}

TEST_F(LetterPracticeTest, EnteredCharactersLightTheirKeysUntilTheLastCopyIsErased) {
  struct Case {
    std::string keys;
    std::string echo;
    std::string lit;
    int finger;
  };
  const std::string bs(1, kBackspace);
  for (const Case& c : {
           // litKeys scans the keyboard from the top row down, so the result is AB whatever the
           // order of typing. The finger follows the last character entered, here a, which finger
           // 4 strikes.
           Case{"aba", "aba", "AB", 4},
           // a is still entered, so its key stays lit; b's finger takes over.
           Case{"aba" + bs, "ab", "AB", 1},
           Case{"ab" + bs, "a", "A", 4},
           Case{"ab" + bs + bs, "", "", -1},
           // Nothing entered: Backspace and other control keys change nothing.
           Case{bs + "\t" + bs, "", "", -1},
       }) {
    SCOPED_TRACE(c.echo);
    freshConsole();
    LetterProbe p;
    script().type(c.keys);
    EXPECT_THROW(p.nextSample(), ScriptEnd);
    EXPECT_EQ(inside(8), c.echo);
    EXPECT_EQ(litKeys(), c.lit);
    EXPECT_EQ(litFinger(), c.finger);
    if (!c.echo.empty()) {
      EXPECT_EQ(attr(2, 8), color::lightGreen);
    }
  }
}

TEST_F(LetterPracticeTest, EscDuringTheEntryLeavesTheMode) {
  script().type("fj").key(kEsc);
  // run returns by itself here, with no ScriptEnd, because Esc while choosing ends the mode.
  mode.run();
  EXPECT_EQ(script().keysLeft(), 0u);
  EXPECT_EQ(litKeys(), "");
  EXPECT_EQ(inside(8), "");
  EXPECT_EQ(inside(22), "");
  EXPECT_EQ(mode.practiceSeconds(), 0u);
}

TEST_F(LetterPracticeTest, ADrillIsPractisedAndScored) {
  std::string drill;
  for (int i = 0; i < 26; ++i) drill += i == 0 ? "fj" : " fj";
  ASSERT_EQ(drill.size(), 77u);
  script().type("fj").key(kEnter);
  typeTimed(drill, 7000);
  script().key('x');  // shows the score
  EXPECT_THROW(mode.run(), ScriptEnd);

  // The 77 keys in 7 s give 77 * 60 / 7 = 660 a minute; the 26 words give 222.86, cut to 222.
  EXPECT_EQ(mode.practiceSeconds(), 7u);
  EXPECT_TRUE(rowsAre(
      1, {
             "╔══════════════════════════════════════════════════════════════════════════════╗",
             "║Letter Practice                                                               ║",
         }));
  EXPECT_EQ(attr(2, 2), color::yellow);
  EXPECT_EQ(attr(1, 1), color::lightBlue);
  // The same drill waits to be typed again below the score of the last try.
  EXPECT_EQ(inside(8), drill);
  EXPECT_EQ(inside(9), "");
  EXPECT_EQ(inside(21), "     Keys/min: 660  Accuracy: 100%  WPM: 222");
  EXPECT_EQ(inside(22), "");
  EXPECT_EQ(testsupport::text(30, 23, 17), "Press ESC to exit");
  EXPECT_EQ(attr(30, 23), color::white);
  EXPECT_EQ(litKeys(), "F");
}

TEST_F(LetterPracticeTest, EscInTheDrillGoesBackToChoosing) {
  script().type("fj").key(kEnter);
  // The first 50 ms pass in the start beep, so the watch reads 3.0 s at Esc.
  script().type("f").key(kEsc, 3050);
  script().type("a");
  EXPECT_THROW(mode.run(), ScriptEnd);
  EXPECT_EQ(mode.practiceSeconds(), 3u);
  EXPECT_EQ(inside(8), "a");
  EXPECT_EQ(inside(9), "");
  EXPECT_EQ(inside(22), "      Input the letters you want to practice, then press Enter");
  EXPECT_EQ(litKeys(), "A");
  EXPECT_EQ(litFinger(), 4);
}

TEST_F(LetterPracticeTest, TheInstructionShowsWhileChoosing) {
  EXPECT_THROW(mode.run(), ScriptEnd);
  EXPECT_EQ(inside(22), "      Input the letters you want to practice, then press Enter");
  EXPECT_EQ(attr(8, 22), color::lightMagenta);
}

TEST_F(LetterPracticeTest, EnterDuringTheDrillStartsTheSameDrillAfresh) {
  std::string drill;
  for (int i = 0; i < 39; ++i) drill += i == 0 ? "j" : " j";
  script().type("j").key(kEnter);
  script().type(drill).key('x');  // a scored line
  script().type("j j").key(kEnter);
  EXPECT_THROW(mode.run(), ScriptEnd);

  // Both the score and the broken-off try are gone; the same drill waits.
  EXPECT_EQ(inside(21), "");
  EXPECT_EQ(inside(9), "");
  EXPECT_EQ(inside(8), drill);
  EXPECT_EQ(litKeys(), "J");
  // One beep for the completed line and one for the broken-off try; the waiting drill has had no
  // key yet, so it has not sounded.
  EXPECT_EQ(script().tones().size(), 2u);
}

}  // namespace
