/*
 * Runs the course mode on scripted keys over a three-line course and checks both its state and the
 * console rows it leaves. Each test builds the mode on a stream with a starting line, calls
 * loadSamples, queues keys and then calls run. When the keys run out, run ends with ScriptEnd,
 * which freezes the screen at the point where the mode was waiting. The tests that leave with Esc
 * let run return instead, and check that no key is left over.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "console/colors.h"
#include "practice/modes.h"
#include "practice_fixture.h"
#include "support/scripted_keys.h"

namespace {

using practicetest::inside;
using testsupport::attr;
using testsupport::row;
using testsupport::rowsAre;
using testsupport::text;

// The three lines differ, so the sample row alone tells which line was chosen. The final line feed
// adds no fourth line: a jump to 9 lands on 3.
constexpr const char* kCourse = "one\ntwo\nthree\n";

class CoursePracticeTest : public practicetest::PracticeTest {};

TEST_F(CoursePracticeTest, NavigationChoosesTheLineToPractise) {
  struct Case {
    int16_t start;
    std::string keys;
    int16_t line;
    std::string sample;
  };
  const std::string enter(1, kEnter);
  for (const Case& c : {
           Case{2, "C", 2, "two"},
           Case{2, "c", 2, "two"},
           Case{2, "7", 2, "two"},
           Case{2, "q", 2, "two"},
           Case{2, "L", 1, "one"},
           Case{1, "l", 1, "one"},
           Case{1, " ", 2, "two"},
           // The second-to-last line still has a next one.
           Case{2, " ", 3, "three"},
           Case{1, "J2" + enter, 2, "two"},
           Case{3, "j" + enter, 1, "one"},
           Case{1, "J0" + enter, 1, "one"},
           Case{1, "J9" + enter, 3, "three"},
           Case{1, "J65537" + enter, 1, "one"},  // the number wraps to 1
           // Positions off the course, as a missing or foreign record gives.
           Case{0, "C", 1, "one"},
           Case{-5, " ", 2, "two"},
           Case{7, "C", 3, "three"},
           Case{7, "L", 2, "two"},
       }) {
    SCOPED_TRACE(std::to_string(c.start) + " " + c.keys);
    freshConsole();
    std::istringstream file(kCourse);
    coursePractice mode(file, c.start);
    mode.loadSamples();
    script().type(c.keys);
    // The script runs out while the chosen line waits to be typed.
    EXPECT_THROW(mode.run(), ScriptEnd);
    EXPECT_EQ(mode.currentLine(), c.line);
    EXPECT_EQ(inside(8), c.sample);
    EXPECT_EQ(inside(5), "  The current line: " + std::to_string(c.line));
    EXPECT_EQ(attr(4, 5), color::green);
    // The prompt and any jump box are gone.
    EXPECT_EQ(inside(6), "");
    EXPECT_EQ(inside(7), "");
  }
}

TEST_F(CoursePracticeTest, ThePromptShowsTheChoicesAndThePosition) {
  std::istringstream file(kCourse);
  coursePractice mode(file, 2);
  mode.loadSamples();
  // No key is scripted, so the run stops at the first prompt.
  EXPECT_THROW(mode.run(), ScriptEnd);
  EXPECT_TRUE(rowsAre(
      2, {
             "║Course                                                                        ║",
             "║                                                                              ║",
             "║                                                                              ║",
             "║  The current line: 2                                                         ║",
             "║  What do you like?                                                           ║",
             "║  Please press 'C' to practise the current, 'L' to do the last one,           ║",
             "║   'J' to jump, Space to do the next, Esc to exit.                            ║",
         }));
  EXPECT_EQ(attr(2, 2), color::yellow);
  EXPECT_EQ(attr(4, 6), color::cyan);
  // The arguments are column, row and length; the text is 17 characters long.
  EXPECT_EQ(text(18, 22, 17), "Press Esc to exit");
  EXPECT_EQ(attr(18, 22), color::lightGrey);
}

TEST_F(CoursePracticeTest, TheJumpBoxAsksForALineNumber) {
  std::istringstream file(kCourse);
  coursePractice mode(file, 1);
  mode.loadSamples();
  // Without Enter the jump box stays open, so its frame and the digits typed so far can be read.
  script().type("J12");
  EXPECT_THROW(mode.run(), ScriptEnd);
  EXPECT_TRUE(rowsAre(
      6, {
             "║  Which line would you practise?                                              ║",
             "║  ╔══════════════════╗                                                        ║",
             "║  ║12                ║                                                        ║",
             "║  ╚══════════════════╝                                                        ║",
         }));
  EXPECT_EQ(attr(4, 6), color::lightGreen);
  EXPECT_EQ(attr(5, 8), color::white);
}

TEST_F(CoursePracticeTest, SpaceOnTheLastLineSaysTheCourseHasEnded) {
  std::istringstream file(kCourse);
  coursePractice mode(file, 3);
  mode.loadSamples();
  script().type(" ");
  EXPECT_THROW(mode.run(), ScriptEnd);
  EXPECT_EQ(inside(9), "  This is end of the coruse.");
  EXPECT_EQ(attr(4, 9), color::yellow);

  // After a key the last line comes again, and typing clears the message.
  freshConsole();
  script().type(" x");
  EXPECT_THROW(mode.run(), ScriptEnd);
  EXPECT_EQ(mode.currentLine(), 3);
  EXPECT_EQ(inside(8), "three");
  EXPECT_EQ(inside(9), "");
}

TEST_F(CoursePracticeTest, EscWhileTypingReturnsToThePrompt) {
  std::istringstream file(kCourse);
  coursePractice mode(file, 2);
  mode.loadSamples();
  script().type("Ct").key(kEsc, 2050);
  EXPECT_THROW(mode.run(), ScriptEnd);
  EXPECT_EQ(mode.currentLine(), 2);
  EXPECT_EQ(mode.practiceSeconds(), 2u);
  EXPECT_EQ(inside(6), "  What do you like?");
  EXPECT_EQ(inside(8), "   'J' to jump, Space to do the next, Esc to exit.");
  EXPECT_EQ(inside(9), "");
  EXPECT_EQ(inside(21), "");
}

TEST_F(CoursePracticeTest, ALineIsPractisedScoredAndTheModeLeft) {
  std::istringstream file(kCourse);
  coursePractice mode(file, 3);
  mode.loadSamples();
  script().type("c");
  typeTimed("three", 2000);
  script().key('x');   // shows the score
  script().key(kEsc);  // leaves at the prompt
  mode.run();
  // Both closing keys must have been used: one for the score, one for the prompt.
  EXPECT_EQ(script().keysLeft(), 0u);
  EXPECT_EQ(mode.currentLine(), 3);  // completing a line does not move on
  EXPECT_EQ(mode.practiceSeconds(), 2u);
  // Five keys in 2 seconds make 150 a minute, and at five keys to a word that is 30 words a
  // minute.
  EXPECT_EQ(inside(21), "     Keys/min: 150  Accuracy: 100%  WPM: 30");
  EXPECT_EQ(inside(8), "");
  EXPECT_EQ(inside(9), "");
}

TEST_F(CoursePracticeTest, AnInterruptWhileTypingKeepsTheSeconds) {
  std::istringstream file(kCourse);
  coursePractice mode(file, 1);
  mode.loadSamples();
  // The interrupt comes after two letters of "one". It leaves run as an exception, but the 3.9
  // seconds must be counted by then, cut down to 3.
  script().type("Con").interrupt(2, 3900);
  EXPECT_THROW(mode.run(), Interrupted);
  EXPECT_EQ(mode.practiceSeconds(), 3u);
}

TEST_F(CoursePracticeTest, AnEmptyCourseIsReported) {
  std::istringstream file("");
  coursePractice mode(file, 4);
  mode.loadSamples();
  script().key(kEsc);
  mode.run();
  EXPECT_EQ(script().keysLeft(), 0u);
  EXPECT_EQ(row(10), "   Sorry, the sample file may be empty.");
  EXPECT_EQ(attr(4, 10), color::yellow);
  // With no lines to fit it to, the starting position is kept as given and not pulled into range.
  EXPECT_EQ(mode.currentLine(), 4);
}

}  // namespace
