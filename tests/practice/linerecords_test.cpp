// Every line a person types reaches the statistics once, with the figures of
// its score row and each key struck.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "practice/linepractice.h"
#include "practice/modes.h"
#include "practice_fixture.h"
#include "stats/stats.h"
#include "support/kept_lines.h"
#include "support/scripted_keys.h"

namespace {

using stats::KeyStrike;
using stats::LineEnd;
using stats::LineRecord;

constexpr char kBackspace = 8;
constexpr char kTab = 9;

// The scripted clock starts here, in whole seconds.
constexpr int64_t kEpoch = 1'700'000'000;

using testsupport::KeptLines;

// A key struck, comparable and printable for the checks.
struct Strike {
  int expected, typed;
  uint32_t ms;
  bool operator==(const Strike&) const = default;
  friend void PrintTo(const Strike& s, std::ostream* os) {
    *os << "{" << s.expected << ", " << s.typed << ", " << s.ms << "}";
  }
};

std::vector<Strike> strikesOf(const LineRecord& r) {
  std::vector<Strike> out;
  for (const KeyStrike& k : r.strikes)
    out.push_back({static_cast<int>(k.expected), static_cast<int>(k.typed), k.ms});
  return out;
}

// The figures of a line record, compared whole so a failure shows them all.
struct Figures {
  std::string mode;
  int courseLine;
  uint32_t keys, errors;
  double seconds;
  uint32_t keysPerMinute, accuracy, wordsPerMinute, words;
  LineEnd end;
  bool operator==(const Figures&) const = default;
  friend void PrintTo(const Figures& f, std::ostream* os) {
    *os << f.mode << " line " << f.courseLine << ": keys " << f.keys << " errors " << f.errors
        << " seconds " << f.seconds << " kpm " << f.keysPerMinute << " acc " << f.accuracy
        << " wpm " << f.wordsPerMinute << " words " << f.words << " end "
        << static_cast<int>(f.end);
  }
};

Figures figuresOf(const LineRecord& r) {
  return {r.mode,          r.courseLine, r.keys,           r.errors, r.seconds,
          r.keysPerMinute, r.accuracy,   r.wordsPerMinute, r.words,  r.end};
}

// The figures of every line kept, in order.
std::vector<Figures> figuresOf(const KeptLines& kept) {
  std::vector<Figures> out;
  for (const LineRecord& r : kept.lines) out.push_back(figuresOf(r));
  return out;
}

// The core alone, on a sample the test sets.
class Probe : public linePractice {
 public:
  void showTitle() override {}
  int16_t nextSample() override { return 1; }
  std::string_view statsMode() const override { return "probe"; }
  void setSample(std::string s) { sample = std::move(s); }
};

class LineRecordsTest : public practicetest::PracticeTest {
 protected:
  KeptLines kept;
};

TEST_F(LineRecordsTest, ASentenceLineCarriesItsScoreAndItsStrikes) {
  std::istringstream file("ab cd\n");
  sentencePractice mode(file);
  mode.loadSamples();
  script().randoms({0, 0});
  typeTimed("xb cd", 2000);
  script().key('x');   // shows the score
  script().key(kEsc);  // leaves on the next line, before its first key
  mode.run();

  ASSERT_EQ(kept.lines.size(), 1u);
  const LineRecord& line = kept.lines[0];
  EXPECT_EQ(figuresOf(line), (Figures{"sentence", 0, 5, 1, 2.0, 150, 80, 60, 2, LineEnd::done}));
  // The score row shows the same figures.
  EXPECT_EQ(practicetest::inside(21), "     Keys/min: 150  Accuracy: 80%  WPM: 60");
  // The second key came 2050 ms after the first: the beep's 50 ms and then
  // the 2000 the watch counted.
  EXPECT_EQ(strikesOf(line),
            (std::vector<Strike>{
                {'a', 'x', 0}, {'b', 'b', 2050}, {' ', ' ', 0}, {'c', 'c', 0}, {'d', 'd', 0}}));
  EXPECT_EQ(line.whenUtc, kEpoch + 2);
}

TEST_F(LineRecordsTest, CourseLinesNameTheirLineAndHowTheyEnded) {
  std::istringstream file("one\ntwo\nthree\n");
  coursePractice mode(file, 2);
  mode.loadSamples();
  script().type("Ct").key(kEsc, 2050);            // line 2, left with Esc
  script().type(" th").key(kEnter, 1000);         // line 3, broken off with Enter
  script().type(" ");                             // the end of the course
  script().key('x').type("three", 100).key('x');  // line 3 again, completed
  script().key(kEsc);
  mode.run();

  // Positions never typed count as not typed right, whatever an earlier line left.
  EXPECT_EQ(figuresOf(kept), (std::vector<Figures>{
                                 {"course", 2, 3, 2, 2.0, 90, 33, 30, 1, LineEnd::escaped},
                                 {"course", 3, 5, 3, 1.0, 300, 40, 60, 1, LineEnd::skipped},
                                 {"course", 3, 5, 0, 0.35, 857, 100, 171, 1, LineEnd::done},
                             }));
  ASSERT_EQ(kept.lines.size(), 3u);
  EXPECT_EQ(strikesOf(kept.lines[1]), (std::vector<Strike>{{'t', 't', 0}, {'h', 'h', 50}}));
}

TEST_F(LineRecordsTest, ALetterDrillIsALetterLine) {
  std::string drill;
  for (int i = 0; i < 26; ++i) drill += i == 0 ? "fj" : " fj";
  letterPractice mode;
  script().type("fj").key(kEnter);
  typeTimed(drill, 7000);
  script().key('x');             // shows the score
  script().key(kEsc).key(kEsc);  // leaves the drill before a key, then the mode
  mode.run();

  ASSERT_EQ(kept.lines.size(), 1u);
  EXPECT_EQ(figuresOf(kept.lines[0]),
            (Figures{"letter", 0, 77, 0, 7.0, 660, 100, 222, 26, LineEnd::done}));
  EXPECT_EQ(kept.lines[0].strikes.size(), 77u);
}

// Tab in each line-at-a-time mode: the keys struck before it are never
// stored, not even when the program is interrupted right after, while the
// seconds they were timed count into the mode's practice time.
TEST_F(LineRecordsTest, TabStartsTheLineAgainInEveryLineMode) {
  struct Case {
    std::string mode;
    std::string file;     // the sample or course file
    std::string toLine;   // the keys that bring the line up
    std::string line;     // the line then typed
    std::string toLeave;  // the keys that leave the mode after the score
  };
  std::string letters;
  for (int i = 0; i < 26; ++i) letters += i == 0 ? "fj" : " fj";
  const std::vector<Case> cases = {
      {"letter", "", "fj\r", letters, std::string{kEsc, kEsc}},
      {"sentence", "ab cd\n", "", "ab cd", std::string{kEsc}},
      {"course", "one\ntwo\n", "C", "one", std::string{kEsc}},
  };
  // Runs the mode on the keys so far; false when an interrupt ended it.
  const auto run = [](const Case& c, uint32_t& seconds) {
    std::istringstream file(c.file);
    std::unique_ptr<linePractice> mode;
    if (c.mode == "letter") {
      mode = std::make_unique<letterPractice>();
    } else if (c.mode == "sentence") {
      auto m = std::make_unique<sentencePractice>(file);
      m->loadSamples();
      mode = std::move(m);
    } else {
      auto m = std::make_unique<coursePractice>(file, 1);
      m->loadSamples();
      mode = std::move(m);
    }
    bool ended = true;
    try {
      mode->run();
    } catch (const Interrupted&) {
      ended = false;
    }
    seconds = mode->practiceSeconds();
    return ended;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    uint32_t seconds = 0;

    // Two wrong keys, the second timed at 2 s, Tab 0.9 s later, and the
    // program interrupted: nothing is stored, the 2.9 s count as 2.
    freshConsole();
    kept.lines.clear();
    script().randoms({0, 0}).type(c.toLine);
    script().key('x').key('y', 2050).key(kTab, 900).interrupt(2, 3000);
    EXPECT_FALSE(run(c, seconds));
    EXPECT_EQ(practicetest::inside(9), "");
    EXPECT_EQ(practicetest::inside(8), c.line);
    EXPECT_TRUE(kept.lines.empty());
    EXPECT_EQ(seconds, 2u);

    // The same, then the line typed in 3 s: one line stored, its own.
    freshConsole();
    kept.lines.clear();
    script().randoms({0, 0}).type(c.toLine);
    script().key('x').key('y', 2050).key(kTab, 900);
    typeTimed(c.line, 3000);
    script().key('x').type(c.toLeave);
    EXPECT_TRUE(run(c, seconds));
    EXPECT_EQ(seconds, 5u);
    EXPECT_EQ(script().tones().size(), 2u);
    ASSERT_EQ(kept.lines.size(), 1u);
    const LineRecord& stored = kept.lines[0];
    EXPECT_EQ(stored.mode, c.mode);
    EXPECT_EQ(stored.end, LineEnd::done);
    EXPECT_DOUBLE_EQ(stored.seconds, 3.0);
    EXPECT_EQ(stored.errors, 0u);
    ASSERT_EQ(stored.strikes.size(), c.line.size());
    EXPECT_EQ(strikesOf(stored)[0], (Strike{c.line[0], c.line[0], 0}));
    EXPECT_EQ(strikesOf(stored)[1], (Strike{c.line[1], c.line[1], 3050}));
  }
}

// The right keys before a Tab are gone with it: a line left after the
// Tab counts as typed only what was typed after it.
TEST_F(LineRecordsTest, ALineLeftAfterTabCountsOnlyTheKeysAfterIt) {
  std::istringstream file("ab cd\n");
  sentencePractice mode(file);
  mode.loadSamples();
  script().randoms({0, 0});
  script().type("ab c").key(kTab).key('a').key(kEsc);
  mode.run();
  ASSERT_EQ(kept.lines.size(), 1u);
  EXPECT_EQ(kept.lines[0].end, LineEnd::escaped);
  EXPECT_EQ(kept.lines[0].errors, 4u) << "b, the blank, c and d were not typed after the Tab";
  EXPECT_EQ(strikesOf(kept.lines[0]), (std::vector<Strike>{{'a', 'a', 0}}));
}

TEST_F(LineRecordsTest, OnlyLinesWithAKeyStruckAreHandedOver) {
  struct Case {
    const char* name;
    std::string sample;
    std::string keys;
    size_t records;
  };
  const std::vector<Case> cases = {
      {"Enter before the first key", "abc", std::string(1, kEnter), 0},
      {"Esc before the first key", "abc", std::string(1, kEsc), 0},
      {"Backspace and Tab, then Enter", "abc", std::string{kBackspace, kTab, kEnter}, 0},
      {"an empty line ended by a control key", "", std::string(1, kTab), 0},
      {"an empty line overrun by a key", "", "k", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    freshConsole();
    kept.lines.clear();
    Probe p;
    p.setSample(c.sample);
    script().type(c.keys);
    p.typeLine();
    EXPECT_EQ(kept.lines.size(), c.records);
  }
  // The overrun key was struck where nothing was expected; there is no score.
  ASSERT_EQ(kept.lines.size(), 1u);
  EXPECT_EQ(figuresOf(kept.lines[0]),
            (Figures{"probe", 0, 0, 0, 0.025, 0, 0, 0, 0, LineEnd::done}));
  EXPECT_EQ(strikesOf(kept.lines[0]), (std::vector<Strike>{{0, 'k', 0}}));
}

TEST_F(LineRecordsTest, ARubbedOutKeyStaysAStrikeAndTimesTheNext) {
  Probe p;
  p.setSample("abc");
  script().key('x').key(kBackspace, 300).key('a', 200).key('b', 100).key('c', 100);
  ASSERT_EQ(p.typeLine(), linePractice::lineDone);
  ASSERT_EQ(kept.lines.size(), 1u);
  EXPECT_EQ(kept.lines[0].errors, 0u);
  EXPECT_EQ(
      strikesOf(kept.lines[0]),
      (std::vector<Strike>{{'a', 'x', 0}, {'a', 'a', 200}, {'b', 'b', 100}, {'c', 'c', 100}}));
}

TEST_F(LineRecordsTest, AfterTwoRubOutsTheNextKeyIsTimedFromTheSecond) {
  Probe p;
  p.setSample("abc");
  script()
      .key('a')
      .key('x', 100)
      .key(kBackspace, 300)
      .key(kBackspace, 50)
      .key('a', 70)
      .key('b', 80);
  script().key('c', 10);
  ASSERT_EQ(p.typeLine(), linePractice::lineDone);
  ASSERT_EQ(kept.lines.size(), 1u);
  EXPECT_EQ(strikesOf(kept.lines[0]),
            (std::vector<Strike>{
                {'a', 'a', 0}, {'b', 'x', 100}, {'a', 'a', 70}, {'b', 'b', 80}, {'c', 'c', 10}}));
}

// The statistics of a line may wait for the disk: the key that ended the
// line is shown first.
TEST_F(LineRecordsTest, TheKeyThatEndsALineIsShownBeforeItsStatisticsAreWritten) {
  struct Seen : stats::LineSink {
    explicit Seen(const ScriptedPlatform& p) : platform(p) {}
    void recordLine(const LineRecord&) noexcept override {
      rows.push_back(platform.lastPresented().rowText(9));
    }
    const ScriptedPlatform& platform;
    std::vector<std::string> rows;
  } seen(script());
  stats::setSink(&seen);
  Probe p;
  p.setSample("abc");
  script().type("abc", 100);
  p.typeLine();
  p.setSample("abcd");
  script().type("ab", 100).key(kEsc, 100);
  p.typeLine();
  stats::setSink(&kept);
  ASSERT_EQ(seen.rows.size(), 2u);
  EXPECT_EQ(seen.rows[0].substr(0, 4), " abc");
  EXPECT_EQ(seen.rows[1].substr(0, 4), " ab ");
}

TEST_F(LineRecordsTest, ALineHandsOverAtMostItsLimitOfStrikes) {
  Probe p;
  p.setSample("ab");
  // Rubbing out and typing again without end: the figures stay whole.
  for (int i = 0; i < 1100; ++i) script().type("x").key(kBackspace);
  script().type("ab");
  ASSERT_EQ(p.typeLine(), linePractice::lineDone);
  ASSERT_EQ(kept.lines.size(), 1u);
  EXPECT_EQ(kept.lines[0].strikes.size(), TypingStep::kMaxStrikes);
  EXPECT_EQ(kept.lines[0].errors, 0u);
  EXPECT_EQ(kept.lines[0].keys, 2u);
}

TEST_F(LineRecordsTest, AnInterruptMidLineHandsOverWhatWasTyped) {
  std::istringstream file("one\ntwo\n");
  coursePractice mode(file, 1);
  mode.loadSamples();
  script().type("Con").interrupt(2, 3900);
  EXPECT_THROW(mode.run(), Interrupted);
  EXPECT_EQ(mode.practiceSeconds(), 3u);
  ASSERT_EQ(kept.lines.size(), 1u);
  EXPECT_EQ(figuresOf(kept.lines[0]),
            (Figures{"course", 1, 3, 1, 3.9, 46, 66, 15, 1, LineEnd::escaped}));
  EXPECT_EQ(strikesOf(kept.lines[0]), (std::vector<Strike>{{'o', 'o', 0}, {'n', 'n', 50}}));
}

class TextLineRecords : public ::testing::Test {
 protected:
  ScriptedPlatform& script() { return console_.script(); }
  ScriptedConsole console_;
  KeptLines kept;
};

TEST_F(TextLineRecords, EachLineOfThePageIsALineOfItsOwn) {
  std::istringstream file("ab\ncd\nef\n");
  textPractice mode(file);
  mode.loadSamples();
  script().randoms({0}).type("3\r");
  script().key('a').key('b', 1000).key(' ', 500);  // done, then the pause key
  script().key('c', 500).key(kEnter, 1000);        // broken off
  script().key('e', 1000).key(kEsc, 2000);         // left
  mode.run();

  // Each line is timed from its first key to the key that ends it; the
  // first line's from after the start-of-timing beep.
  EXPECT_EQ(figuresOf(kept), (std::vector<Figures>{
                                 {"text", 0, 2, 0, 0.95, 126, 100, 63, 1, LineEnd::done},
                                 {"text", 0, 2, 1, 1.0, 120, 50, 60, 1, LineEnd::skipped},
                                 {"text", 0, 2, 1, 2.0, 60, 50, 30, 1, LineEnd::escaped},
                             }));
  ASSERT_EQ(kept.lines.size(), 3u);
  EXPECT_EQ(strikesOf(kept.lines[0]), (std::vector<Strike>{{'a', 'a', 0}, {'b', 'b', 1000}}));
  // The run's own timing is as before: from the first key's beep to the Esc.
  EXPECT_EQ(mode.practiceSeconds(), 5u);
}

TEST_F(TextLineRecords, TabDoesNotStartATextLineAgain) {
  std::istringstream file("abc\n");
  textPractice mode(file);
  mode.loadSamples();
  script().randoms({0}).type("1\r").key('a').key(kTab, 500).key('b', 500).key('c', 500);
  EXPECT_THROW(mode.run(), ScriptEnd);  // at the pause after the line
  EXPECT_EQ(testsupport::text(3, 15, 3), "abc");
  ASSERT_EQ(kept.lines.size(), 1u);
  EXPECT_EQ(strikesOf(kept.lines[0]),
            (std::vector<Strike>{{'a', 'a', 0}, {'b', 'b', 500}, {'c', 'c', 500}}));
  EXPECT_EQ(script().tones().size(), 1u);
}

TEST_F(TextLineRecords, AnInterruptMidLineHandsTheLineOver) {
  std::istringstream file("abc\n");
  textPractice mode(file);
  mode.loadSamples();
  script().randoms({0}).type("1\r").key('a').interrupt(2, 3000);
  EXPECT_THROW(mode.run(), Interrupted);
  EXPECT_EQ(mode.practiceSeconds(), 2u);
  ASSERT_EQ(kept.lines.size(), 1u);
  EXPECT_EQ(figuresOf(kept.lines[0]),
            (Figures{"text", 0, 3, 2, 2.95, 61, 33, 20, 1, LineEnd::escaped}));
}

}  // namespace
