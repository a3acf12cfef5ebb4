/*
 * Checks sentence practice from the choice of a line to the score shown after it. Sample lines
 * come from a string stream and are read by loadSamples before a line is drawn or the mode is run.
 * Random numbers and keys are queued in the script ahead of run, which uses them up until a key
 * leaves the mode. What is left on the console is then compared row by row.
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

// Lets a test read the line just drawn, so the choice can be checked without running the screen.
class SentenceProbe : public sentencePractice {
 public:
  using sentencePractice::sentencePractice;
  const std::string& current() const { return sample; }
};

class SentencePracticeTest : public practicetest::PracticeTest {};

TEST_F(SentencePracticeTest, ARandomNumberPicksItsShareOfTheLines) {
  struct Case {
    int r;
    std::string line;
  };
  std::istringstream file("first\nsecond\nthird\n");
  SentenceProbe mode(file);
  mode.loadSamples();
  for (const Case& c :
       {Case{0, "first"}, Case{10922, "first"}, Case{10923, "second"}, Case{16384, "second"},
        Case{21845, "second"}, Case{21846, "third"}, Case{32767, "third"}}) {
    SCOPED_TRACE(c.r);
    script().randoms({c.r});
    EXPECT_EQ(mode.nextSample(), 1);
    EXPECT_EQ(mode.current(), c.line);
  }
}

TEST_F(SentencePracticeTest, AOneLineFileAlwaysGivesThatLine) {
  std::istringstream file("only line\n");
  SentenceProbe mode(file);
  mode.loadSamples();
  for (int r : {0, 16384, 32767}) {
    script().randoms({r});
    mode.nextSample();
    EXPECT_EQ(mode.current(), "only line");
  }
}

TEST_F(SentencePracticeTest, AFileWithNothingToTypeIsReported) {
  // A file of empty lines alone would give no way out of the mode.
  for (const std::string contents : {"", "\n\n\n"}) {
    SCOPED_TRACE(contents.size());
    freshConsole();
    std::istringstream file(contents);
    sentencePractice mode(file);
    mode.loadSamples();
    script().key('x');
    mode.run();
    // The message takes one key, and then run returns.
    EXPECT_EQ(script().keysLeft(), 0u);
    EXPECT_EQ(row(10), "   Sorry, the sample file may be empty.");
    EXPECT_EQ(attr(4, 10), color::yellow);
    EXPECT_EQ(row(2), "");
  }
}

TEST_F(SentencePracticeTest, ALineIsPractisedScoredAndTheNextShown) {
  std::istringstream file("abc def\nxyz\n");
  sentencePractice mode(file);
  mode.loadSamples();
  // One number for each line shown: 0 draws the first, 32767 the last.
  script().randoms({0, 32767});
  typeTimed("abc def", 1000);
  script().key('x');   // shows the score with the next line
  script().key(kEsc);  // leaves the mode
  mode.run();

  EXPECT_EQ(script().keysLeft(), 0u);
  EXPECT_EQ(mode.practiceSeconds(), 1u);
  EXPECT_EQ(inside(2), "Sentence Practice");
  EXPECT_EQ(attr(2, 2), color::yellow);
  EXPECT_EQ(attr(80, 24), color::lightBlue);
  EXPECT_EQ(inside(8), "xyz");
  // Seven keys in one second make 420 a minute, and two words make 120. The score belongs to the
  // line just typed, although row 8 already holds the next.
  EXPECT_EQ(inside(21), "     Keys/min: 420  Accuracy: 100%  WPM: 120");
  EXPECT_EQ(inside(22), "      Press Esc to exit or Enter to go to the next sample");
  EXPECT_EQ(attr(8, 22), color::lightGrey);
  EXPECT_FALSE(inside(12).empty());  // the keyboard
}

TEST_F(SentencePracticeTest, ANulEndsTheLineSoItCanBeTypedWhole) {
  // The length is given because a plain literal would stop at the NUL and lose "cd".
  std::istringstream file(std::string("ab\0cd\n", 6));
  sentencePractice mode(file);
  mode.loadSamples();
  script().randoms({0, 0});
  typeTimed("ab", 1000);
  script().key('x');  // shows the score
  script().key(kEsc);
  mode.run();
  EXPECT_EQ(script().keysLeft(), 0u);
  EXPECT_EQ(inside(8), "ab");
  EXPECT_EQ(inside(21), "     Keys/min: 120  Accuracy: 100%  WPM: 60");
}

TEST_F(SentencePracticeTest, EnterOnTheFirstKeyDrawsAnotherLine) {
  std::istringstream file("abc\nxyz\n");
  sentencePractice mode(file);
  mode.loadSamples();
  script().randoms({0, 32767});
  script().key(kEnter).key(kEsc);
  mode.run();
  // Enter here counts as no typing: no beep, no time and no score.
  EXPECT_TRUE(script().tones().empty());
  EXPECT_EQ(mode.practiceSeconds(), 0u);
  EXPECT_EQ(inside(8), "xyz");
  EXPECT_EQ(inside(21), "");
}

TEST_F(SentencePracticeTest, AnEmptyLineIsCompletedByAnyControlKey) {
  std::istringstream file("\nabc\n");
  sentencePractice mode(file);
  mode.loadSamples();
  script().randoms({0, 32767});
  // Esc completes the empty line, so it does not leave; one more key, then
  // the next line, which Esc does leave.
  script().key(kEsc).key('x').key(kEsc);
  mode.run();
  EXPECT_EQ(script().keysLeft(), 0u);
  EXPECT_EQ(inside(8), "abc");
  // An empty line leaves no score behind.
  EXPECT_EQ(inside(21), "");
}

}  // namespace
