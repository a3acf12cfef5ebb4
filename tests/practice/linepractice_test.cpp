#include "practice/linepractice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "console/colors.h"
#include "practice_fixture.h"
#include "support/scripted_keys.h"

namespace {

using practicetest::inside;
using practicetest::kWrongKey;
using practicetest::litFinger;
using practicetest::litKeys;
using testsupport::attr;
using testsupport::row;

// The core alone: a mode with no title and no choice of lines, whose sample
// and counters the tests set and read.
class Probe : public linePractice {
 public:
  void showTitle() override {}
  int16_t nextSample() override { return 1; }
  void setSample(std::string s) { sample = std::move(s); }
  double seconds() const { return lastSeconds; }
  uint32_t keyCount() const { return keys; }
  uint32_t errorCount() const { return errors; }
  uint32_t wordCount() const { return words; }
};

constexpr char kBackspace = 8;
constexpr char kTab = 9;

const std::vector<std::pair<unsigned, unsigned>> kStartBeep = {{500, 50}};

class LinePracticeTest : public practicetest::PracticeTest {
 protected:
  Probe line;
};

TEST_F(LinePracticeTest, ScoresTheWorkedExample) {
  const std::string sample = "pack my box with twelve dozen liquor jugs then homes";
  ASSERT_EQ(sample.size(), 52u);
  std::string typed = sample;
  typed[0] = 'q';  // wrong first key still starts the watch
  typed[10] = 'w';
  line.setSample(sample);
  typeTimed(typed, 13000);

  EXPECT_EQ(line.typeLine(), linePractice::lineDone);
  EXPECT_DOUBLE_EQ(line.seconds(), 13.0);
  EXPECT_EQ(line.practiceSeconds(), 13u);
  EXPECT_EQ(line.errorCount(), 2u);
  EXPECT_EQ(line.wordCount(), 10u);
  EXPECT_EQ(script().tones(), kStartBeep);
  // The echo starts on the typing row; wrong keys show as typed, reversed.
  EXPECT_EQ(row(9), " " + typed);
  EXPECT_EQ(attr(2, 9), kWrongKey);
  EXPECT_EQ(attr(3, 9), color::white);
  EXPECT_EQ(attr(12, 9), kWrongKey);

  line.showScore();
  EXPECT_EQ(row(21), "      Keys/min: 240  Accuracy: 96%  WPM: 46");
  EXPECT_EQ(attr(7, 21), color::lightMagenta);
  EXPECT_EQ(attr(43, 21), color::lightMagenta);
}

TEST_F(LinePracticeTest, EnterOrEscBeforeTheFirstKeyIsNotTimed) {
  struct Case {
    char key;
    int16_t result;
  };
  for (const Case c :
       {Case{kEnter, linePractice::lineSkipped}, Case{kEsc, linePractice::lineEscaped}}) {
    SCOPED_TRACE(int(c.key));
    freshConsole();
    Probe p;
    p.setSample("abc");
    script().key(c.key, 4000);
    EXPECT_EQ(p.typeLine(), c.result);
    EXPECT_TRUE(script().tones().empty());
    EXPECT_DOUBLE_EQ(p.seconds(), 0.01);
    EXPECT_EQ(p.practiceSeconds(), 0u);
    EXPECT_EQ(p.keyCount(), 3u);
  }
}

TEST_F(LinePracticeTest, EnterOrEscAfterTypingIsTimedAndOnlyEnterCountsErrors) {
  // A completed line leaves its errors; Esc on the next keeps them, Enter recounts.
  line.setSample("abcd");
  script().type("xbcd");
  ASSERT_EQ(line.typeLine(), linePractice::lineDone);
  ASSERT_EQ(line.errorCount(), 1u);

  script().key('a').key(kEsc, 2050);
  EXPECT_EQ(line.typeLine(), linePractice::lineEscaped);
  EXPECT_EQ(line.errorCount(), 1u);
  EXPECT_DOUBLE_EQ(line.seconds(), 2.0);
  EXPECT_EQ(line.practiceSeconds(), 2u);

  // Positions never typed on this line keep the marks the last line left:
  // the right a now, the wrong x at position 0 overwritten, b c d right before.
  script().key('a').key(kEnter, 1050);
  EXPECT_EQ(line.typeLine(), linePractice::lineSkipped);
  EXPECT_EQ(line.errorCount(), 0u);
  EXPECT_EQ(line.practiceSeconds(), 3u);
  EXPECT_EQ(script().tones().size(), 3u);
}

TEST_F(LinePracticeTest, BackspaceLetsAPositionBeTypedAgain) {
  line.setSample("abc");
  // Backspace at the start does nothing; the wrong x is replaced by a.
  script().key(kBackspace).type("x").key(kBackspace).type("abc");
  EXPECT_EQ(line.typeLine(), linePractice::lineDone);
  EXPECT_EQ(row(9), " abc");
  EXPECT_EQ(attr(2, 9), color::white);
  EXPECT_EQ(line.errorCount(), 0u);
  // The watch started on the x and is not started again.
  EXPECT_EQ(script().tones(), kStartBeep);
}

TEST_F(LinePracticeTest, ALineEndsAfterAsManyPrintableKeysAsItHas) {
  line.setSample("ab");
  script().type("zzz");
  EXPECT_EQ(line.typeLine(), linePractice::lineDone);
  EXPECT_EQ(line.errorCount(), 2u);
  EXPECT_EQ(script().keysLeft(), 1u);
}

TEST_F(LinePracticeTest, ExtendedKeysAndControlKeysAreIgnored) {
  line.setSample("ab");
  script().type("a").extended(72).key(11).key(1).type("b");
  EXPECT_EQ(line.typeLine(), linePractice::lineDone);
  EXPECT_EQ(row(9), " ab");
  EXPECT_EQ(line.errorCount(), 0u);
}

TEST_F(LinePracticeTest, AnEmptySampleEndsOnTheFirstKey) {
  // Any control key, Esc included, completes it with nothing to score.
  script().key(kEsc);
  line.setSample("");
  EXPECT_EQ(line.typeLine(), linePractice::lineDone);
  EXPECT_EQ(line.keyCount(), 0u);
  EXPECT_TRUE(script().tones().empty());
  line.showScore();
  EXPECT_EQ(row(21), "");

  // A printable key overruns it: timed, and echoed as wrong.
  script().type("k");
  EXPECT_EQ(line.typeLine(), linePractice::lineOverrun);
  EXPECT_EQ(script().tones(), kStartBeep);
  EXPECT_EQ(row(9), " k");
  EXPECT_EQ(attr(2, 9), kWrongKey);
}

TEST_F(LinePracticeTest, ATabInTheSampleCannotBeMatched) {
  line.setSample("a\tb");
  // The printable x at the tab counts as wrong.
  script().type("axb");
  EXPECT_EQ(line.typeLine(), linePractice::lineDone);
  EXPECT_EQ(line.errorCount(), 1u);
  EXPECT_EQ(attr(3, 9), kWrongKey);
  EXPECT_EQ(line.wordCount(), 1u);
}

TEST_F(LinePracticeTest, TabStartsTheLineAgain) {
  line.setSample("abcd");
  // Two keys, the second timed at 1 s, Tab 1.5 s later. The line then
  // starts again from its first key, with the start-of-timing signal, and is
  // typed in 2.5 s: scored on those, while the practice time has the 5 s of
  // both starts (not 2 + 2 for each on its own).
  script().key('x').key('y', 1050).key(kTab, 1500);
  typeTimed("abcd", 2500);
  EXPECT_EQ(line.typeLine(), linePractice::lineDone);
  EXPECT_EQ(row(9), " abcd");
  for (int x = 2; x <= 5; ++x) EXPECT_EQ(attr(x, 9), color::white) << x;
  EXPECT_EQ(line.errorCount(), 0u);
  EXPECT_DOUBLE_EQ(line.seconds(), 2.5);
  EXPECT_EQ(line.practiceSeconds(), 5u);
  EXPECT_EQ(script().tones(), (std::vector<std::pair<unsigned, unsigned>>{{500, 50}, {500, 50}}));
  line.showScore();
  EXPECT_EQ(row(21), "      Keys/min: 96  Accuracy: 100%  WPM: 24");
}

TEST_F(LinePracticeTest, TabBlanksTheTypedCellsAndLeavesTheLastLinesSeconds) {
  line.setSample("abcd");
  // A wrong key and a right one, Tab 2.85 s into the timing; a key and Tab
  // 0.6 s into it; Tab again (nothing to start again) and Enter before any
  // key. The 3.45 s count as 3.
  script().key('x').key('b', 1050).key(kTab, 1850);
  script().key('x').key(kTab, 650).key(kTab);
  script().key(kEnter);
  EXPECT_EQ(line.typeLine(), linePractice::lineSkipped);
  EXPECT_EQ(row(9), "");
  EXPECT_NE(attr(2, 9), kWrongKey);
  EXPECT_EQ(console::screen().cursorX(), 2);
  EXPECT_EQ(line.practiceSeconds(), 3u);
  // The seconds of the abandoned start are no line's: the score's stay.
  EXPECT_DOUBLE_EQ(line.seconds(), 0.01);
  EXPECT_EQ(script().tones().size(), 2u);
  EXPECT_EQ(script().keysLeft(), 0u);
}

TEST_F(LinePracticeTest, TheBoastComesAtAThousandKeysPerMinute) {
  struct Case {
    uint32_t ms;
    bool oneWrong;
    std::string score;
    bool boast;
  };
  const std::string sample =
      std::string(26, 'j') + ' ' + std::string(25, 'j') + ' ' + std::string(25, 'j');
  ASSERT_EQ(sample.size(), 78u);
  for (const Case& c : {
           Case{4000, false, "Keys/min: 1170  Accuracy: 100%  WPM: 45", true},
           Case{5000, false, "Keys/min: 936  Accuracy: 100%  WPM: 36", false},
           // 77 right of 78 truncates to 98.
           Case{5000, true, "Keys/min: 936  Accuracy: 98%  WPM: 36", false},
       }) {
    SCOPED_TRACE(c.score);
    freshConsole();
    Probe p;
    p.setSample(sample);
    std::string typed = sample;
    if (c.oneWrong) typed[5] = 'k';
    typeTimed(typed, c.ms);
    ASSERT_EQ(p.typeLine(), linePractice::lineDone);
    p.showScore();
    const std::string boast = c.boast ? " Could you really type so fast?" : "";
    EXPECT_EQ(row(21), "      " + c.score + boast);
    if (c.boast) {
      const int boastColumn = 7 + static_cast<int>(c.score.size());
      EXPECT_EQ(attr(boastColumn, 21), color::yellow);
      EXPECT_EQ(attr(boastColumn - 1, 21), color::lightMagenta);
    }
  }
}

TEST_F(LinePracticeTest, TheBoastBoundaryIsAThousandItself) {
  struct Case {
    uint32_t ms;
    std::string row;
  };
  const std::string sample(50, 'j');
  for (const Case& c : {
           Case{3000, "Keys/min: 1000  Accuracy: 100%  WPM: 20 Could you really type so fast?"},
           Case{3003, "Keys/min: 999  Accuracy: 100%  WPM: 19"},
       }) {
    SCOPED_TRACE(c.ms);
    freshConsole();
    Probe p;
    p.setSample(sample);
    typeTimed(sample, c.ms);
    ASSERT_EQ(p.typeLine(), linePractice::lineDone);
    p.showScore();
    EXPECT_EQ(row(21), "      " + c.row);
  }
}

TEST_F(LinePracticeTest, TheStartOfTimingRingsTheBellWhereNoToneSounds) {
  struct Case {
    const char* name;
    bool canSound, quiet;
    size_t tones, bells;
  };
  for (const Case& c :
       {Case{"speaker", true, false, 1, 0}, Case{"terminal window", false, false, 0, 1},
        Case{"quiet", true, true, 0, 0}, Case{"quiet window", false, true, 0, 0}}) {
    SCOPED_TRACE(c.name);
    freshConsole();
    console::setQuiet(c.quiet);
    script().setCanSound(c.canSound);
    Probe p;
    p.setSample("abc");
    script().type("abc");
    const int16_t result = p.typeLine();
    console::setQuiet(false);
    ASSERT_EQ(result, linePractice::lineDone);
    size_t bells = 0;
    for (const auto& e : script().events()) bells += e.kind == ScriptedPlatform::Event::Bell;
    EXPECT_EQ(script().tones().size(), c.tones);
    EXPECT_EQ(bells, c.bells);
  }
}

TEST_F(LinePracticeTest, WordsAreRunsBetweenSpaces) {
  struct Case {
    std::string sample;
    uint32_t words;
    std::string score;
  };
  for (const Case& c : {
           Case{" a  b ", 2, "Keys/min: 360  Accuracy: 100%  WPM: 120"},
           Case{"      ", 0, "Keys/min: 360  Accuracy: 100%  WPM: 0"},
       }) {
    SCOPED_TRACE(c.sample);
    freshConsole();
    Probe p;
    p.setSample(c.sample);
    typeTimed(c.sample, 1000);
    ASSERT_EQ(p.typeLine(), linePractice::lineDone);
    EXPECT_EQ(p.wordCount(), c.words);
    p.showScore();
    EXPECT_EQ(row(21), "      " + c.score);
  }
}

TEST_F(LinePracticeTest, EachLineAddsItsWholeSeconds) {
  line.setSample("ab");
  for (uint32_t i = 1; i <= 10; ++i) {
    typeTimed("ab", 2900);
    ASSERT_EQ(line.typeLine(), linePractice::lineDone);
    EXPECT_DOUBLE_EQ(line.seconds(), 2.9);
    EXPECT_EQ(line.practiceSeconds(), 2u * i);
  }
}

TEST_F(LinePracticeTest, AnInterruptKeepsTheSecondsAlreadyTyped) {
  line.setSample("abcdef");
  script().type("ab").interrupt(2, 2950);
  EXPECT_THROW(line.typeLine(), Interrupted);
  EXPECT_EQ(line.practiceSeconds(), 2u);

  // Interrupted before the first key, the line was never timed.
  script().interrupt(15, 5000);
  EXPECT_THROW(line.typeLine(), Interrupted);
  EXPECT_EQ(line.practiceSeconds(), 2u);
}

TEST_F(LinePracticeTest, TheNextKeyAndFingerAreShownWhileTyping) {
  line.setSample("s1!");
  line.showSample();
  EXPECT_EQ(row(8), " s1!");
  EXPECT_EQ(attr(2, 8), color::lightGreen);

  EXPECT_THROW(line.typeLine(), ScriptEnd);
  EXPECT_EQ(litKeys(), "S");
  EXPECT_EQ(litFinger(), 3);

  // The ! shares a key with 1 but lights its own half of the legend.
  script().type("s1");
  EXPECT_THROW(line.typeLine(), ScriptEnd);
  EXPECT_EQ(litKeys(), "!");
  EXPECT_EQ(litFinger(), 4);
  EXPECT_EQ(inside(9), "s1");
}

// A scripted platform that keeps every screen shown and, for each key read,
// how many had been shown by then.
class ShowingPlatform : public ScriptedPlatform {
 public:
  int readCode() override {
    reads.push_back(shown.size());
    return ScriptedPlatform::readCode();
  }
  void present(const Screen& screen) override {
    shown.push_back(screen);
    ScriptedPlatform::present(screen);
  }
  std::vector<Screen> shown;
  std::vector<size_t> reads;
};

// The rows on which two screens differ.
std::vector<int> rowsChanged(const Screen& a, const Screen& b) {
  std::vector<int> rows;
  for (int y = 1; y <= Screen::kHeight; ++y) {
    for (int x = 1; x <= Screen::kWidth; ++x) {
      if (!(a.cell(x, y) == b.cell(x, y))) {
        rows.push_back(y);
        break;
      }
    }
  }
  return rows;
}

TEST_F(LinePracticeTest, EachKeysEchoIsShownBeforeTheLightMoves) {
  line.setSample("s1!");
  line.showSample();
  ShowingPlatform showing;
  // A right key, a wrong one and the Backspace that takes it back.
  showing.key('s').key('x').key(kBackspace);
  console::attach(showing);
  EXPECT_THROW(line.typeLine(), ScriptEnd);
  console::attach(script());

  ASSERT_EQ(showing.reads.size(), 4u);
  const std::vector<int> typingRow = {9};
  for (size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE("key " + std::to_string(k));
    const size_t before = showing.reads[k] - 1, after = showing.reads[k + 1];
    ASSERT_LT(before + 1, after);
    // The first screen after the key changes the typing row alone, with the
    // cursor where the next key goes.
    const Screen& echo = showing.shown[before + 1];
    EXPECT_EQ(rowsChanged(showing.shown[before], echo), typingRow);
    EXPECT_EQ(echo.cursorY(), 9);
    EXPECT_EQ(echo.cursorX(), k == 0 || k == 2 ? 3 : 4);
  }
  // The right key moves the light to the next one after its echo.
  const Screen& lit = showing.shown[showing.reads[1] - 1];
  const std::vector<int> moved = rowsChanged(showing.shown[showing.reads[0]], lit);
  EXPECT_NE(std::find(moved.begin(), moved.end(), 12), moved.end());
  EXPECT_EQ(lit.cursorX(), 3);
}

}  // namespace
