// The speed test: its figures from known strikes, the countdown and the end
// on the scripted clock, Tab starting again, the best kept and beaten, and
// the pace marker moving while no key is pressed.

#include "practice/speedtest.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console/helpers.h"
#include "practice_fixture.h"
#include "support/scripted_keys.h"

namespace {

using practicetest::PracticeTest;
using testsupport::text;

// One key of a scripted typing: a character (\b rubs out) at its time.
struct At {
  char key;
  uint32_t ms;
};

TestTyping typed(std::vector<std::string> words, const std::vector<At>& keys) {
  TestTyping t(std::move(words));
  for (const At& k : keys) {
    if (k.key == '\b') {
      t.rubOut();
    } else {
      t.strike(static_cast<uint8_t>(k.key), k.ms);
    }
  }
  return t;
}

TEST(SpeedTestFigures, FromKnownStrikes) {
  struct Case {
    const char* name;
    std::vector<std::string> words;
    std::vector<At> keys;
    double seconds;
    double net, raw, accuracy, consistency;
    uint32_t correct, incorrect, extra, missed;
  };
  const Case cases[] = {
      // Five right keys over two seconds: [2, 3] keys a second.
      {"clean",
       {"ab", "cd"},
       {{'a', 0}, {'b', 500}, {' ', 1000}, {'c', 1500}, {'d', 2000}},
       2.0,
       30,
       30,
       100,
       80,
       5,
       0,
       0,
       0},
      // A wrong key rubbed out and typed right: it stands right at the end
      // but costs accuracy, and counts in the raw speed.
      {"corrected",
       {"ab"},
       {{'a', 0}, {'x', 300}, {'\b', 400}, {'b', 600}},
       1.0,
       24,
       36,
       2.0 / 3.0 * 100,
       100,
       2,
       0,
       0,
       0},
      // "abc" left after "ab": one missed, its blank a wrong strike; "de"
      // with one key more: one extra.
      {"extra and missed",
       {"abc", "de", "f"},
       {{'a', 0},
        {'b', 100},
        {' ', 200},
        {'d', 300},
        {'e', 400},
        {'x', 500},
        {' ', 600},
        {'f', 700}},
       1.0,
       84,
       96,
       75,
       100,
       7,
       0,
       1,
       1},
      // A wrong key standing wrong; all keys in the first of four seconds:
      // the variation passes 1 and the consistency stops at 0.
      {"uneven",
       {"abcd"},
       {{'a', 0}, {'b', 100}, {'x', 200}, {'d', 300}},
       4.0,
       3.0 * 60 / 5 / 4,
       4.0 * 60 / 5 / 4,
       75,
       0,
       3,
       1,
       0,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TestFigures f = typed(c.words, c.keys).figures(c.seconds);
    EXPECT_NEAR(f.netWpm, c.net, 1e-9);
    EXPECT_NEAR(f.rawWpm, c.raw, 1e-9);
    EXPECT_NEAR(f.accuracy, c.accuracy, 1e-9);
    EXPECT_NEAR(f.consistency, c.consistency, 1e-9);
    EXPECT_EQ(f.correct, c.correct);
    EXPECT_EQ(f.incorrect, c.incorrect);
    EXPECT_EQ(f.extra, c.extra);
    EXPECT_EQ(f.missed, c.missed);
  }
}

// The text ends with its last word typed to the end, or left by a blank:
// then what it lacks is missed, and no key changes it any more.
TEST(SpeedTestFigures, TheLastWordEndsTheText) {
  TestTyping full = typed({"ab", "cd"}, {{'a', 0}, {'b', 100}, {' ', 200}, {'c', 300}});
  EXPECT_FALSE(full.allTyped());
  full.strike('d', 400);
  EXPECT_TRUE(full.allTyped());

  TestTyping left =
      typed({"ab", "cde"}, {{'a', 0}, {'b', 100}, {' ', 200}, {'c', 300}, {' ', 400}});
  EXPECT_TRUE(left.allTyped());
  left.strike('x', 500);
  left.rubOut();
  const TestFigures f = left.figures(1.0);
  EXPECT_EQ(f.correct, 5u);  // a, b, c and both blanks, as after any word left
  EXPECT_EQ(f.missed, 2u);
  EXPECT_EQ(left.strikes().size(), 5u);
}

TEST(SpeedTestFigures, SlowestKeysAndTheChartsColumns) {
  // 'a' after the blank takes 1 s, 'b' 300 and 100 ms.
  const TestFigures f =
      typed({"ab", "ab"}, {{'a', 0}, {'b', 300}, {' ', 400}, {'a', 1400}, {'b', 1500}})
          .figures(2.0);
  const std::vector<std::pair<char32_t, uint32_t>> slowest = {{U'a', 1000}, {U'b', 200}};
  EXPECT_EQ(f.slowest, slowest);
  EXPECT_EQ(f.chart.size(), 2u);

  // 200 seconds in 78 columns: three seconds a column, 67 columns, the last
  // of two seconds.
  std::vector<At> keys;
  for (uint32_t s = 0; s < 200; ++s) keys.push_back({'a', s * 1000});
  const TestFigures longer = typed({std::string(77, 'a')}, keys).figures(200.0);
  EXPECT_EQ(longer.chartSeconds, 3u);
  ASSERT_EQ(longer.chart.size(), 67u);
  EXPECT_NEAR(longer.chart.front(), 12.0, 1e-9);  // a key a second: 12 WPM
  EXPECT_NEAR(longer.chart.back(), 12.0, 1e-9);
}

// A book of tests in memory.
class Book : public stats::TestBook {
 public:
  bool recordTest(const stats::TestRecord& test) noexcept override {
    tests.push_back(test);
    return true;
  }
  std::optional<double> bestNetWpm(const stats::TestKind& kind) const override {
    std::optional<double> best;
    for (const auto& t : tests)
      if (t.kind == kind && (!best || t.netWpm > *best)) best = t.netWpm;
    return best;
  }
  std::vector<double> recentNetWpm(const stats::TestKind& kind, size_t count) const override {
    std::vector<double> out;
    for (auto t = tests.rbegin(); t != tests.rend() && out.size() < count; ++t)
      if (t->kind == kind) out.push_back(t->netWpm);
    return out;
  }
  std::vector<stats::TestRecord> tests;
};

// "ab cd ab cd ...", as many words as asked.
TestText repeating() {
  return [](size_t wanted) {
    std::vector<std::string> words;
    for (size_t i = 0; i < wanted; ++i) words.push_back(i % 2 == 0 ? "ab" : "cd");
    return words;
  };
}

const stats::TestKind kTenSeconds{stats::TestKind::Unit::seconds, 10, "words"};

// A test of ten seconds taken before, at that net speed.
stats::TestRecord earlier(double netWpm) {
  stats::TestRecord test;
  test.kind = kTenSeconds;
  test.netWpm = netWpm;
  return test;
}

class SpeedTestScreen : public PracticeTest {
 protected:
  // The screen as the person saw it at a point of the script.
  std::function<void()> keep(std::optional<Screen>& into) {
    return [this, &into] { into = script().lastPresented(); };
  }
  static std::string row(const Screen& s, int y, int x, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += static_cast<char>(s.cell(x + i, y).ch);
    return out;
  }
};

TEST_F(SpeedTestScreen, CountsDownFromTheFirstKeyAndEndsOnTheClock) {
  Book book;
  book.tests.push_back(earlier(5));
  std::optional<Screen> before, typing, last, results;
  // The first key comes 5 s after the screen, the rest 100 ms apart; no
  // key after "ab cd" until the end.
  script()
      .action(keep(before), 4000)
      .key('a', 1000)
      .type("b cd", 100)
      .action(keep(typing), 3000)
      .action(keep(last), 6500)
      .action(keep(results), 500)
      .key(kEsc);
  SpeedTest test(book, kTenSeconds, repeating());
  test.run();

  ASSERT_TRUE(before && typing && last && results);
  // Nothing counts before the first key.
  EXPECT_EQ(row(*before, 2, 2, 10), "Speed Test");
  EXPECT_EQ(row(*before, 2, 74, 4), "0:10");
  EXPECT_EQ(row(*before, 4, 2, 9), "ab cd ab ");
  // The first key's beep (50 ms) starts the clock: 3.35 s gone, 7 s and a
  // part left.
  EXPECT_EQ(row(*typing, 2, 74, 4), "0:07");
  EXPECT_EQ(typing->cell(2, 4).attr, attributeOf(color::white, color::black));
  EXPECT_EQ(typing->cell(7, 4).attr, attributeOf(color::lightGrey, color::black));
  EXPECT_EQ(row(*last, 2, 74, 4), "0:01");
  // At 10 s the results, whatever keys come.
  EXPECT_EQ(row(*results, 2, 2, 18), "Speed Test Results");
  EXPECT_EQ(row(*results, 4, 3, 54), "Net 6 WPM   Raw 6 WPM   Accuracy 100%   Consistency 0%");
  EXPECT_NE(row(*results, 8, 3, 70).find("New best!"), std::string::npos);
  ASSERT_EQ(book.tests.size(), 2u);
  EXPECT_EQ(book.tests.back().seconds, 10.0);
  EXPECT_EQ(book.tests.back().correct, 5u);
  EXPECT_EQ(book.tests.back().strikes.size(), 5u);
  EXPECT_EQ(test.practiceSeconds(), 10u);
}

TEST_F(SpeedTestScreen, ABestNotBeatenIsShownWithoutPraise) {
  Book book;
  book.tests.push_back(earlier(50));
  script().key('a').type("b", 100).key(kEsc, 11000);
  SpeedTest test(book, kTenSeconds, repeating());
  test.run();
  EXPECT_EQ(text(3, 8, 40), "Best for 10 seconds of words: 50 WPM    ");
}

TEST_F(SpeedTestScreen, TabStartsAgainAndEscLeavesWithNothingKept) {
  Book book;
  std::optional<Screen> after;
  script().key('a').type("b c", 100).key('\t', 100).action(keep(after), 2000).key(kEsc);
  SpeedTest test(book, kTenSeconds, repeating());
  test.run();
  ASSERT_TRUE(after);
  // A fresh text with the whole time, waiting for its first key.
  EXPECT_EQ(row(*after, 2, 74, 4), "0:10");
  EXPECT_EQ(after->cell(2, 4).attr, attributeOf(color::lightGrey, color::black));
  EXPECT_TRUE(book.tests.empty());
}

TEST_F(SpeedTestScreen, AWordTestCountsItsWordsAndEndsWithTheLast) {
  Book book;
  const stats::TestKind tenWords{stats::TestKind::Unit::words, 10, "words"};
  std::optional<Screen> midway;
  script()
      .key('a')
      .type("b cd ab", 200)
      .action(keep(midway), 100)
      .type(" cd ab cd ab cd ab cd", 200);
  SpeedTest test(book, tenWords, repeating());
  EXPECT_THROW(test.run(), ScriptEnd);
  ASSERT_TRUE(midway);
  EXPECT_EQ(row(*midway, 2, 74, 5), "2/10 ");
  ASSERT_EQ(book.tests.size(), 1u);
  EXPECT_EQ(book.tests[0].correct, 29u);
  // From the end of the first key's beep (50 ms) to the last key: 28 gaps
  // of 200 ms and the look midway (100 ms).
  EXPECT_NEAR(book.tests[0].seconds, 5.65, 1e-9);
  EXPECT_EQ(text(2, 2, 18), "Speed Test Results");
}

TEST_F(SpeedTestScreen, ThePaceMarkerMovesWithNoKeyAndOnlyItsCellsChange) {
  Book book;
  // 60 WPM: five characters a second, one each 200 ms from the first key.
  std::optional<Screen> first, second;
  script().key('a').action(keep(first), 1260).action(keep(second), 200).key(kEsc, 100);
  SpeedTest test(book, kTenSeconds, repeating(), {PaceSetting::Kind::wpm, 60});
  test.run();
  ASSERT_TRUE(first && second);
  constexpr uint8_t kPace = attributeOf(color::black, color::cyan);
  // 1.2 s after the clock started (after the first key's beep): six
  // characters, "ab cd " passed; the marker on the second "ab"'s 'a'
  // (column 8), then on its 'b'.
  EXPECT_EQ(first->cell(8, 4).attr, kPace);
  EXPECT_EQ(second->cell(9, 4).attr, kPace);
  std::vector<std::pair<int, int>> changed;
  for (int y = 1; y <= Screen::kHeight; ++y)
    for (int x = 1; x <= Screen::kWidth; ++x)
      if (!(first->cell(x, y) == second->cell(x, y))) changed.emplace_back(x, y);
  const std::vector<std::pair<int, int>> markerCells = {{8, 4}, {9, 4}};
  EXPECT_EQ(changed, markerCells);
}

// Spoken: the kind, the row to type, the time left every ten seconds, and
// the results.
TEST_F(SpeedTestScreen, SaysTheTimeLeftEveryTenSecondsAndTheResults) {
  Book book;
  RecordedSpeech speech;
  const stats::TestKind thirty{stats::TestKind::Unit::seconds, 30, "words"};
  script().key('a').key(kEsc, 31000);
  SpeedTest test(book, thirty,
                 [](size_t wanted) { return std::vector<std::string>(wanted, "ab"); });
  test.run();
  const std::vector<std::string> said = speech.said();
  const std::string cut(RecordingSpeech::kCut);
  ASSERT_GE(said.size(), 5u);
  EXPECT_EQ(said[0], cut);
  EXPECT_EQ(said[1], "Speed Test. 30 seconds of words. Esc leaves, Tab starts again with new text");
  EXPECT_EQ(said[2].substr(0, 6), "ab, 26") << said[2];
  const std::vector<std::string> rest(said.begin() + 3, said.end());
  const std::vector<std::string> times = {"20 seconds left", "10 seconds left", cut};
  ASSERT_GE(rest.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(rest.begin(), rest.begin() + 3), times);
  EXPECT_EQ(rest[3].rfind("Speed Test Results. Net 0 WPM   Raw 0 WPM   Accuracy 100%", 0), 0u)
      << rest[3];
}

// An exam's rules: one attempt on a text that runs out, no new text on Tab,
// leaving hands in what stands typed.
class HandInTest : public SpeedTestScreen {
 protected:
  static TestRules examRules() {
    TestRules rules;
    rules.title = "Exam";
    rules.hint = "Esc hands in";
    rules.tabRestarts = false;
    rules.handIn = true;
    rules.raceBest = false;
    rules.sayLeftEveryMs = 60000;
    return rules;
  }
  // "ab cd ab cd", then no more.
  static TestText fourWords() {
    return [given = false](size_t) mutable {
      if (given) return std::vector<std::string>{};
      given = true;
      return std::vector<std::string>{"ab", "cd", "ab", "cd"};
    };
  }
  const stats::TestKind twoMinutes{stats::TestKind::Unit::seconds, 120, "exam"};
};

TEST_F(HandInTest, EndsAtItsTimeOnTheClockAndTabDoesNothing) {
  Book book;
  std::optional<Screen> afterTab, nearEnd, results;
  script()
      .key('a')
      .type("b c", 100)
      .key('\t', 100)
      .action(keep(afterTab), 100)
      .action(keep(nearEnd), 119000)
      .action(keep(results), 1000)
      .key('z');
  SpeedTest test(book, twoMinutes, fourWords(), {}, examRules());
  test.run();
  ASSERT_TRUE(afterTab && nearEnd && results);
  // Tab neither starts again nor stops the clock: the text stays typed.
  EXPECT_EQ(row(*afterTab, 4, 2, 6), "ab cd ");
  EXPECT_EQ(afterTab->cell(5, 4).attr, attributeOf(color::white, color::black));
  EXPECT_EQ(afterTab->cell(6, 4).attr, attributeOf(color::lightGrey, color::black));
  EXPECT_EQ(row(*nearEnd, 2, 74, 4), "0:01");
  EXPECT_EQ(row(*nearEnd, 2, 2, 4), "Exam");
  // At two minutes the results, kept once, over the whole time.
  EXPECT_EQ(row(*results, 2, 2, 12), "Exam Results");
  ASSERT_EQ(book.tests.size(), 1u);
  EXPECT_EQ(book.tests[0].seconds, 120.0);
  EXPECT_EQ(book.tests[0].correct, 4u);
  EXPECT_EQ(book.tests[0].strikes.size(), 4u);
  // No best to race, and no other test to come.
  EXPECT_EQ(row(*results, 8, 3, 8), "        ");
  EXPECT_EQ(row(*results, 22, 8, 12), "Any key back");
}

TEST_F(HandInTest, LeavingEarlyOrTypingTheTextHandsItIn) {
  struct Case {
    const char* name;
    std::string keys;  // after the first 'a', 100 ms apart; \x1b leaves
    double seconds;    // from the first key's beep (50 ms): to Esc, or to the last key
    uint32_t correct, missed;
  };
  const Case cases[] = {
      {"left with Esc", "b c\x1b", 0.35, 4, 0},
      {"left before the first key", "", 0, 0, 0},
      {"the text typed to its end", "b cd ab cd", 0.95, 11, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Book book;
    if (c.correct > 0) {
      script().key('a').type(c.keys, 100).key('z', 100);
    } else {
      script().key(kEsc).key('z', 100);
    }
    SpeedTest test(book, twoMinutes, fourWords(), {}, examRules());
    test.run();
    ASSERT_EQ(book.tests.size(), 1u);
    EXPECT_NEAR(book.tests[0].seconds, c.seconds, 1e-9);
    EXPECT_EQ(book.tests[0].correct, c.correct);
    EXPECT_EQ(book.tests[0].missed, c.missed);
    EXPECT_EQ(text(2, 2, 12), "Exam Results");
  }
}

TEST_F(HandInTest, AnInterruptHandsInWhatWasTypedAndGoesOn) {
  Book book;
  script().key('a').type("b c", 100).interrupt(15, 2000);
  SpeedTest test(book, twoMinutes, fourWords(), {}, examRules());
  EXPECT_THROW(test.run(), Interrupted);
  ASSERT_EQ(book.tests.size(), 1u);
  // Over the time until the interrupt.
  EXPECT_NEAR(book.tests[0].seconds, 2.25, 1e-9);
  EXPECT_EQ(book.tests[0].correct, 4u);
  EXPECT_EQ(book.tests[0].strikes.size(), 4u);
  // The plain speed test keeps nothing it was not finished with.
  Book plain;
  script().key('a').type("b c", 100).interrupt(15, 2000);
  SpeedTest speed(plain, kTenSeconds, repeating());
  EXPECT_THROW(speed.run(), Interrupted);
  EXPECT_TRUE(plain.tests.empty());
}

// What becomes of the result is shown under it, and shown again as it
// changes while the results wait; speech says the time left every minute.
TEST_F(HandInTest, TheNoteFollowsTheResultAndTheMinutesAreSaid) {
  Book book;
  RecordedSpeech speech;
  bool sent = false;
  TestRules rules = examRules();
  rules.resultNote = [&sent] {
    return TestRules::Note{sent ? "Result: sent" : "Result: will be sent", sent};
  };
  std::optional<Screen> waiting, arrived;
  script()
      .key('a')
      .action(keep(waiting), 121000)
      .action([&sent] { sent = true; }, 100)
      .action(keep(arrived), 1000)
      .key('z');
  SpeedTest test(book, twoMinutes, fourWords(), {}, rules);
  test.run();
  ASSERT_TRUE(waiting && arrived);
  EXPECT_EQ(row(*waiting, 9, 3, 20), "Result: will be sent");
  EXPECT_EQ(row(*arrived, 9, 3, 20), "Result: sent        ");
  const std::vector<std::string> said = speech.said();
  std::vector<std::string> times;
  for (const std::string& s : said)
    if (s.find(" left") != std::string::npos) times.push_back(s);
  EXPECT_EQ(times, (std::vector<std::string>{"60 seconds left"}));
  ASSERT_GE(said.size(), 2u);
  EXPECT_NE(said[said.size() - 2].find("Net 0 WPM"), std::string::npos) << said[said.size() - 2];
  EXPECT_NE(said[said.size() - 2].find("Result: will be sent"), std::string::npos);
  EXPECT_EQ(said.back(), "Result: sent");
}

// A note as long as a server's words stays within the frame.
TEST_F(HandInTest, ALongNoteIsCutAtTheFrame) {
  Book book;
  TestRules rules = examRules();
  const std::string words = "Result: refused: " + std::string(90, 'w');
  rules.resultNote = [&words] { return TestRules::Note{words, true}; };
  std::optional<Screen> results;
  script().key(kEsc).action(keep(results), 10).key('z');
  SpeedTest test(book, twoMinutes, fourWords(), {}, rules);
  test.run();
  ASSERT_TRUE(results);
  EXPECT_EQ(row(*results, 9, 3, 76), words.substr(0, 75) + "~");
  EXPECT_EQ(row(*results, 9, 79, 1), " ");
  EXPECT_EQ(row(*results, 10, 2, 10), std::string(10, ' '));
}

}  // namespace
