// The adaptive drill: figures from the person's strikes, the keys brought in
// and the focus key, the lines made for them, and the drill's screen.

#include "practice/drill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "console/scripted.h"
#include "drill_fixture.h"
#include "keyboard/keytable.h"
#include "practice/drillline.h"
#include "practice/speaking.h"
#include "practice_fixture.h"
#include "support/kept_lines.h"
#include "support/key_table_loader.h"
#include "support/screen_expect.h"
#include "support/scripted_keys.h"

namespace {

using practicetest::inside;
using practicetest::StrikeFixture;
using testsupport::attr;

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> wordsOf(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

bool within(const std::string& text, const std::string& keys) {
  return text.find_first_not_of(keys + " ") == std::string::npos;
}

// The drill on the UK keyboard with a scripted console.
class DrillTest : public ::testing::Test {
 protected:
  ScriptedPlatform& script() { return console_->script(); }
  void freshConsole() {
    console_.reset();
    console_.emplace();
  }

  loadedTemplate uk_{fileText(MORVANE_SOURCE_DIR "/data/uk.key")};
  std::optional<ScriptedConsole> console_{std::in_place};
};

// ---------------------------------------------------------------- figures

TEST(DrillFigures, TimeIsSmoothedFromRightStrikesAndErrorsComeFromTheLatest) {
  const DrillTarget target;
  struct Case {
    const char* what;
    std::vector<stats::KeyStrike> strikes;
    double emaMs;
    uint32_t strikeCount, recent, recentWrong;
  };
  const auto t = static_cast<uint8_t>('t');
  std::vector<stats::KeyStrike> tenWrongThenFifty(10, {t, 'r', 300});
  tenWrongThenFifty.insert(tenWrongThenFifty.end(), 50, {t, t, 300});
  std::vector<stats::KeyStrike> fiftyThenTenWrong(50, {t, t, 300});
  fiftyThenTenWrong.insert(fiftyThenTenWrong.end(), 10, {t, 'r', 300});
  const Case cases[] = {
      {"one strike sets the time", {{t, t, 400}}, 400, 1, 1, 0},
      {"each next strike moves it a tenth of the way", {{t, t, 400}, {t, t, 200}}, 380, 2, 2, 0},
      {"a pause over two seconds leaves it", {{t, t, 300}, {t, t, 2001}}, 300, 2, 2, 0},
      {"two seconds exactly still count", {{t, t, 300}, {t, t, 2000}}, 470, 2, 2, 0},
      {"the first key of a line has no time", {{t, t, 0}, {t, t, 250}}, 250, 2, 2, 0},
      {"a wrong strike counts as an error, not a time", {{t, t, 300}, {t, 'r', 100}}, 300, 2, 2, 1},
      {"Backspace is no strike", {{t, 8, 100}, {t, t, 300}}, 300, 1, 1, 0},
      {"old errors fall out of the latest fifty", tenWrongThenFifty, 300, 60, 50, 0},
      {"new errors are in them", fiftyThenTenWrong, 300, 60, 50, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DrillKeyFigures key = keyFigures(c.strikes, target)[t];
    EXPECT_NEAR(key.emaMs, c.emaMs, 1e-9);
    EXPECT_EQ(key.strikes, c.strikeCount);
    EXPECT_EQ(key.recent, c.recent);
    EXPECT_EQ(key.recentWrong, c.recentWrong);
  }
}

TEST(DrillFigures, ConfidenceIsTheLeastOfSpeedAccuracyAndPractice) {
  struct Case {
    const char* what;
    unsigned wpm;
    int strikes, wrong;
    uint32_t ms;
    double confidence;
  };
  const Case cases[] = {
      {"at the target time, accurate, practised", 35, 20, 0, 300, 1.0 / 0.95},
      {"twice the target time", 35, 20, 0, 686, 342.857142857 / 686},
      {"10 % wrong", 35, 20, 2, 200, 0.9 / 0.95},
      {"struck five times only", 35, 5, 0, 100, 0.5},
      {"a faster target", 70, 20, 0, 300, 171.428571428 / 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StrikeFixture person;
    person.typed('t', c.strikes, c.ms, c.wrong);
    const KeyFigureTable figures = keyFigures(person.latest(), DrillTarget{c.wpm});
    EXPECT_NEAR(figures['t'].confidence, c.confidence, 1e-6);
    EXPECT_EQ(figures['u'].confidence, 0.0);
  }
  EXPECT_EQ(DrillTarget{}.shownMs(), 343u);
  EXPECT_EQ(DrillTarget{60}.shownMs(), 200u);
}

// ------------------------------------------------------------------- plan

TEST(DrillPlanning, ANewPersonStartsOnTheFirstSixKeys) {
  const DrillPlan plan = planDrill("fjdksla;gh", KeyFigureTable{}, "");
  EXPECT_EQ(plan.included, "fjdksl");
  EXPECT_EQ(plan.focus, 'f');
}

TEST(DrillPlanning, TheFocusIsTheLeastConfidentKeyIn) {
  StrikeFixture person;
  person.typedEach("fjksl", 20, 250).typed('d', 20, 500);
  const DrillPlan plan = planDrill("fjdksla;gh", keyFigures(person.latest(), {}), "");
  EXPECT_EQ(plan.included, "fjdksl");
  EXPECT_EQ(plan.focus, 'd');
  EXPECT_EQ(plan.weakest.substr(0, 1), "d");
}

// Near the target is 490 ms at 35 WPM: a key that close lets the next key
// in, and the new key is the focus before it.
TEST(DrillPlanning, TheNextKeyComesInOnceEveryKeyInIsAtOrNearTheTarget) {
  struct Case {
    const char* what;
    int wrongOnD;
    uint32_t msOnD;
    std::string included;
    char focus;
  };
  const Case cases[] = {
      {"all six fast and accurate", 0, 250, "fjdksla", 'a'},
      {"one key slower than the target but near it", 0, 480, "fjdksla", 'a'},
      {"one key too slow", 0, 500, "fjdksl", 'd'},
      {"one key fast but 10 % wrong", 2, 250, "fjdksl", 'd'},
      {"one key near the target but 10 % wrong", 2, 480, "fjdksl", 'd'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StrikeFixture person;
    person.typedEach("fjksl", 20, 250).typed('d', 20, c.msOnD, c.wrongOnD);
    const DrillPlan plan = planDrill("fjdksla;gh", keyFigures(person.latest(), {}), "");
    EXPECT_EQ(plan.included, c.included);
    EXPECT_EQ(plan.focus, c.focus);
  }
}

// A key settled once (here d, at the target) does not hold the next key
// back when it slows again later in the run: the next key comes in once
// the others are settled, and d, weakest now, is the focus.
TEST(DrillPlanning, AKeySettledOnceDoesNotHoldTheNextKeyBack) {
  const std::string order = "fjdksla;gh";
  StrikeFixture before;
  before.typedEach("fjkl", 20, 250).typed('d', 20, 250).typed('s', 20, 600);
  const DrillPlan first = planNextLine(order, before.latest(), {}, DrillPlan{}).plan;
  EXPECT_EQ(first.included, "fjdksl");
  EXPECT_EQ(first.settled, "fjdkl");
  StrikeFixture after;
  after.typedEach("fjkl", 20, 250).typed('s', 20, 250).typed('d', 20, 600);
  const DrillPlan next = planNextLine(order, after.latest(), {}, first).plan;
  EXPECT_EQ(next.included, "fjdksla");
  EXPECT_EQ(next.focus, 'd');
  // Without the earlier plan (a new run) d must be settled again.
  EXPECT_EQ(planNextLine(order, after.latest(), {}, DrillPlan{}).plan.included, "fjdksl");
}

TEST(DrillPlanning, KeysLearnedOrAlreadyInStayIn) {
  StrikeFixture person;
  // g was practised well before (ten strikes), and is in although a is not.
  person.typedEach("fjksl", 20, 250).typed('d', 20, 900).typed('g', 10, 250);
  const DrillPlan plan = planDrill("fjdksla;gh", keyFigures(person.latest(), {}), "h");
  EXPECT_EQ(plan.included, "fjdkslgh");
  // h has never been struck (confidence 0), but d, struck and slow, needs
  // the work first.
  EXPECT_EQ(plan.focus, 'd');
  EXPECT_EQ(plan.weakest.substr(0, 2), "dh");
}

// ------------------------------------------------------------------ lines

constexpr const char* kHomeWords =
    "fall sad lad dad add ask flask salad all as alas lass a fad ads asks dads lads falls sass\n"
    "the other words bring in keys not yet learned\n";

DrillPlan planFor(const std::string& keys, char focus) {
  DrillPlan plan;
  plan.included = keys;
  plan.weakest = std::string(1, focus);
  for (char c : keys)
    if (c != focus) plan.weakest.push_back(c);
  plan.focus = focus;
  return plan;
}

TEST_F(DrillTest, LinesAreWordsOfTheTextMadeOfTheKeysInMostlyWithTheFocus) {
  const DrillWords bank({kHomeWords}, {});
  const DrillPlan plan = planFor("fdksla", 'k');
  const std::vector<FittingWord> fitting = bank.wordsWithin(keySetOf(plan.included));
  ASSERT_GE(fitting.size(), drill::kEnoughWords);
  std::set<std::string> known;
  for (const FittingWord& w : fitting) known.insert(*w.word);
  size_t words = 0, withFocus = 0;
  for (int n = 0; n < 20; ++n) {
    const std::string line = makeDrillLine(plan, bank);
    SCOPED_TRACE(line);
    EXPECT_LE(line.size(), drill::kLineLimit);
    EXPECT_GT(line.size(), drill::kLineLimit - 8) << "the line should be about full";
    std::map<std::string, int> times;
    for (const std::string& w : wordsOf(line)) {
      // The text's words, and made-up ones for the focus where its three
      // real words have come twice each.
      const bool holdsFocus = w.find('k') != std::string::npos;
      EXPECT_TRUE(known.count(w) || holdsFocus) << w;
      EXPECT_LE(++times[w], 2) << w;
      ++words;
      if (holdsFocus) ++withFocus;
    }
  }
  // 3 of the 20 words hold a k; the lines are far fuller of it.
  EXPECT_GT(withFocus * 100 / words, 60u) << withFocus << " of " << words;
}

TEST_F(DrillTest, AFocusKeyNoFittingWordHoldsIsStillPractised) {
  // q comes only before u, and u is not in yet: no word with q fits.
  const DrillWords bank({std::string(kHomeWords) + "a quiet quay\n"}, {});
  const DrillPlan plan = planFor("fdkslaq", 'q');
  ASSERT_GE(bank.wordsWithin(keySetOf(plan.included)).size(), drill::kEnoughWords);
  const std::string line = makeDrillLine(plan, bank);
  EXPECT_TRUE(within(line, "fdkslaq")) << line;
  EXPECT_GT(std::count(line.begin(), line.end(), 'q'), 6) << line;
}

TEST_F(DrillTest, TheSameStatisticsAndRandomNumbersGiveTheSameLines) {
  const DrillWords bank({kHomeWords}, {});
  const DrillPlan plan = planFor("fdksla", 'k');
  const std::string first = makeDrillLine(plan, bank);
  const std::string second = makeDrillLine(plan, bank);
  EXPECT_NE(first, second);
  freshConsole();
  EXPECT_EQ(makeDrillLine(plan, bank), first);
  EXPECT_EQ(makeDrillLine(plan, bank), second);
}

TEST_F(DrillTest, WithFewRealWordsMadeUpWordsFromTheTextsLetterPairsFillTheLine) {
  // Four words fit; the others teach the model more of the letters' ways.
  const DrillWords bank({"fall sad lad dad\n", "false dasher kaleidoscope asked fleas\n"}, {});
  const DrillPlan plan = planFor("fdksla", 'd');
  std::set<std::string> pairs;
  for (const std::string& w : bank.sample().words())
    for (size_t i = 0; i + 1 < w.size(); ++i) pairs.insert(w.substr(i, 2));
  size_t madeUp = 0, real = 0;
  for (int n = 0; n < 10; ++n) {
    const std::string line = makeDrillLine(plan, bank);
    SCOPED_TRACE(line);
    EXPECT_LE(line.size(), drill::kLineLimit);
    for (const std::string& w : wordsOf(line)) {
      if (bank.sample().occurrences(w) > 0) {
        ++real;
        continue;
      }
      ++madeUp;
      for (size_t i = 0; i + 1 < w.size(); ++i)
        EXPECT_TRUE(pairs.count(w.substr(i, 2))) << w << " holds a pair the text never has";
    }
  }
  // Four real words of the fifteen wanted: they take about four shares in
  // fifteen, made-up words the rest (many of which come out as real words
  // again: a three-letter context knows these few words well).
  EXPECT_GT(madeUp * 4, madeUp + real);
  EXPECT_GT(real, 0u);
}

TEST_F(DrillTest, WithNoTextTheLinesAreGroupsOfTheKeysIn) {
  const DrillWords nothing;
  const DrillPlan plan = planFor("fjdksl", 'j');
  const std::string line = makeDrillLine(plan, nothing);
  EXPECT_TRUE(within(line, "fjdksl")) << line;
  EXPECT_GT(std::count(line.begin(), line.end(), 'j'), 8) << line;
}

TEST_F(DrillTest, EveryLineFitsTheTypingRowAndUsesOnlyTheKeysIn) {
  const DrillWords bank(practicetest::shippedSampleLines(), {});
  for (const std::string keys :
       {"f", "fj", "fjdksl", "fjdksla;ghrue", "tnseriaodh", "fjdkslaeiruo.,TI"}) {
    for (int n = 0; n < 30; ++n) {
      const std::string line = makeDrillLine(planFor(keys, keys.back()), bank);
      SCOPED_TRACE(keys + ": \"" + line + "\"");
      ASSERT_FALSE(line.empty());
      EXPECT_LE(line.size(), drill::kLineLimit);
      EXPECT_NE(line.front(), ' ');
      EXPECT_NE(line.back(), ' ');
      EXPECT_EQ(line.find("  "), std::string::npos);
      EXPECT_TRUE(within(line, keys));
    }
  }
}

// A typist who never errs, a key every 70 ms: the figures of each line.
std::vector<stats::KeyStrike> typedRight(const std::string& line) {
  std::vector<stats::KeyStrike> strikes;
  for (size_t i = 0; i < line.size(); ++i) {
    const auto c = static_cast<uint8_t>(line[i]);
    strikes.push_back({c, c, i == 0 ? 0u : 70u});
  }
  return strikes;
}

TEST_F(DrillTest, AKeyNoWordOfTheTextHoldsComesInAndIsLearnedWithoutStalling) {
  // The text has no ; at all, and ; is seventh in the order.
  const DrillWords bank({kHomeWords}, {});
  const std::string order = "asdlfk;ghe";
  std::vector<stats::KeyStrike> strikes;
  DrillPlan plan;
  int semicolonLines = 0;
  for (int n = 0; n < 12; ++n) {
    plan = planDrill(order, keyFigures(strikes, {}), plan.included);
    const std::string line = makeDrillLine(plan, bank);
    SCOPED_TRACE(line);
    EXPECT_NE(line.find(plan.focus), std::string::npos);
    if (plan.focus == ';') {
      ++semicolonLines;
      // After a third of the words at most, as text has it, not after each.
      const auto marks = std::count(line.begin(), line.end(), ';');
      EXPECT_GE(marks, 3);
      EXPECT_LE(static_cast<size_t>(marks) * 3, wordsOf(line).size() + 2);
    }
    const auto typed = typedRight(line);
    strikes.insert(strikes.end(), typed.begin(), typed.end());
  }
  EXPECT_GE(semicolonLines, 1);
  // ; came in, was learned, and the keys after it came in too.
  EXPECT_EQ(planDrill(order, keyFigures(strikes, {}), plan.included).included, order);
}

TEST_F(DrillTest, EveryLineHoldsTheFocusKeyAtAboutAFifthOfItsStrokes) {
  const DrillWords bank(practicetest::shippedSampleLines(), {});
  const std::string order = "etaoinshrdlcumwfgypbvkjxqz,.'";
  std::vector<double> shares;
  for (size_t keys = 6; keys <= order.size(); ++keys) {
    for (size_t f = 0; f < keys; f += 3) {
      const std::string in = order.substr(0, keys);
      for (int n = 0; n < 4; ++n) {
        const std::string line = makeDrillLine(planFor(in, in[f]), bank);
        SCOPED_TRACE(in + " focus " + in[f] + ": " + line);
        const auto count = std::count(line.begin(), line.end(), in[f]);
        ASSERT_GT(count, 0);
        shares.push_back(static_cast<double>(count) / static_cast<double>(line.size()));
      }
    }
  }
  std::sort(shares.begin(), shares.end());
  const double median = shares[shares.size() / 2];
  EXPECT_GE(median, 0.15);
  EXPECT_LE(median, 0.25);
  // And no line is all focus.
  EXPECT_LT(shares.back(), 0.6);
}

TEST_F(DrillTest, ACapitalIsDrilledOnWordsThatBeginSentencesMoreThanOnNames) {
  // The text names Varga and Vond often, but writes "very" and "vast"
  // small too: a sentence begins with those, and they are what the capital
  // is for.
  const DrillWords bank({"Varga ran. Varga sat. Varga went on. Varga said so.\n",
                         "Vond ran. Vond sat. Vond went on. Vond said so.\n",
                         "Very good, and very well. Vast land, a vast sea.\n"},
                        {});
  const DrillPlan plan = planFor("aegrstvynwlodV", 'V');
  size_t name = 0, capitals = 0;
  for (int n = 0; n < 30; ++n) {
    const std::string line = makeDrillLine(plan, bank);
    SCOPED_TRACE(line);
    for (const std::string& w : wordsOf(line)) {
      if (w.front() != 'V') continue;
      ++capitals;
      if (w == "Varga" || w == "Vond") ++name;
    }
  }
  ASSERT_GT(capitals, 60u);
  EXPECT_LT(name * 2, capitals) << name << " of " << capitals << " capital words are names";
}

TEST(DrillLines, ALineIsNeverTheOneBefore) {
  struct Case {
    std::string line, previous, expected;
  };
  const Case cases[] = {
      {"fall sad", "lad", "fall sad"},
      {"fall sad lad", "fall sad lad", "sad lad fall"},
      {"sad sad", "sad sad", "sad"},
      {"fff", "fff", "ff"},
      {"f", "f", "f f"},
  };
  for (const Case& c : cases) EXPECT_EQ(unlikePrevious(c.line, c.previous), c.expected);
}

// ----------------------------------------------------------------- screen

TEST_F(DrillTest, TheScreenShowsTheFocusKeyWhereItStandsAndTheKeysIn) {
  std::istringstream text(kHomeWords);
  StrikeFixture person;
  // k: 212 ms, 31 of its 34 strikes right (91 %); the first six well on.
  person.typedEach("asdlfe", 20, 250).typed('k', 34, 212, 3);
  DrillPractice drill(person, text, DrillTarget{});
  drill.loadSamples();
  drill.setGoalRow([] { return std::string("Today 9 of 15 min   Streak 4 days"); });
  script().key(kEsc);
  drill.run();

  EXPECT_EQ(script().keysLeft(), 0u);
  EXPECT_EQ(inside(7), "  Today 9 of 15 min   Streak 4 days");
  EXPECT_EQ(attr(4, 7), 3);
  EXPECT_EQ(inside(2), "Drill");
  EXPECT_EQ(attr(2, 2), 14);
  EXPECT_EQ(attr(80, 24), 9);
  EXPECT_EQ(inside(5), "  Focus: k   212 ms  91 %   target 343 ms  95 %");
  EXPECT_EQ(attr(4, 5), 11);
  EXPECT_EQ(inside(6), "  Keys: asdlfek");
  EXPECT_EQ(inside(22), "                Press Esc to exit");
  const std::string line = inside(8);
  EXPECT_FALSE(line.empty());
  EXPECT_TRUE(within(line, "asdlfek")) << line;
  EXPECT_NE(line.find('k'), std::string::npos) << line;
  EXPECT_FALSE(inside(12).empty());  // the keyboard
}

TEST_F(DrillTest, ANewKeyIsBroughtInOnceTheKeysInReachTheTargetAndExplainedOnRowFive) {
  std::istringstream text(kHomeWords);
  StrikeFixture person;
  // First read: e lags behind. Then the person types it well.
  person.typedEach("asdlf", 20, 250).typed('e', 20, 600).thenRead().typed('e', 40, 200);
  DrillPractice drill(person, text, DrillTarget{});
  drill.loadSamples();
  script().key(kEnter);  // the next line
  script().key(kEsc);
  drill.run();
  EXPECT_EQ(person.reads(), 2u);
  // The letters the text uses most, each weighed by the reach of its key
  // on the UK keyboard: a s d l f of the home row, and e of the row above
  // as the second vowel; then k, whose words the text has more of than g's.
  EXPECT_EQ(drill.keyOrder().substr(0, 7), "asdlfek");
  EXPECT_EQ(inside(5), "  Focus: k   new key: type it a few times");
  EXPECT_EQ(inside(6), "  Keys: asdlfek");
  EXPECT_EQ(inside(7), "") << "no goal given, no goal row";
  EXPECT_EQ(drill.plan().focus, 'k');
}

class DrillProbe : public DrillPractice {
 public:
  using DrillPractice::DrillPractice;
  const std::string& current() const { return sample; }
};

TEST_F(DrillTest, ALineIsTypedScoredAndCountedAsInSentencePractice) {
  std::istringstream text(kHomeWords);
  StrikeFixture person;
  // The line the drill will make, found with the same random numbers.
  std::string line;
  {
    DrillProbe probe(person, text, DrillTarget{});
    probe.loadSamples();
    probe.nextSample();
    line = probe.current();
  }
  ASSERT_FALSE(line.empty());
  freshConsole();
  DrillPractice drill(person, text, DrillTarget{});
  drill.loadSamples();
  // Typed in 6 seconds, a key for the score, then Esc on the next line.
  script().key(static_cast<uint8_t>(line[0]));
  script().key(static_cast<uint8_t>(line[1]), 6000 + 50);
  script().type(line.substr(2));
  script().key('x').key(kEsc);
  drill.run();
  EXPECT_EQ(script().keysLeft(), 0u);
  EXPECT_EQ(drill.practiceSeconds(), 6u);
  EXPECT_EQ(drill.statsMode(), "drill");
  const size_t words = wordsOf(line).size();
  EXPECT_EQ(inside(21), "     Keys/min: " + std::to_string(line.size() * 10) +
                            "  Accuracy: 100%  WPM: " + std::to_string(words * 10));
  EXPECT_NE(inside(8), line);  // the next line is another
}

TEST_F(DrillTest, TheFocusKeyIsSaidBeforeEachNewLine) {
  std::istringstream text(kHomeWords);
  StrikeFixture person;
  person.typedEach("fdkla", 20, 250).typed('s', 20, 600).thenRead().typed('s', 40, 200);
  DrillPractice drill(person, text, DrillTarget{});
  drill.loadSamples();
  RecordedSpeech speech;
  // The focus key each line shows ("  Focus: k ..."), and the line itself.
  std::vector<std::pair<char, std::string>> shown;
  const auto note = [&shown] { shown.emplace_back(inside(5).at(9), inside(8)); };
  script().action(note);
  script().key(kEnter);  // the next line
  script().action(note);
  script().key(kEsc);
  drill.run();
  ASSERT_EQ(shown.size(), 2u);
  const auto focusSaid = [](char key) {
    return "Focus key " + expectedText(static_cast<uint8_t>(key));
  };
  const std::vector<std::string>& said = speech.said();
  const std::string cut(RecordingSpeech::kCut);
  // On arrival the title, the hint, the focus and the line, one after
  // another; a new line cuts off what is being said, its focus first.
  EXPECT_EQ(said,
            (std::vector<std::string>{cut, "Drill", "Press Esc to exit", focusSaid(shown[0].first),
                                      spokenLine(shown[0].second), cut, focusSaid(shown[1].first),
                                      spokenLine(shown[1].second)}));
  EXPECT_EQ(focusSaid('s'), "Focus key s, left ring finger");
}

using testsupport::KeptLines;

TEST_F(DrillTest, TabStartsTheDrillLineAgain) {
  std::istringstream text(kHomeWords);
  StrikeFixture person;
  std::string line;
  {
    DrillProbe probe(person, text, DrillTarget{});
    probe.loadSamples();
    probe.nextSample();
    line = probe.current();
  }
  ASSERT_GE(line.size(), 2u);
  freshConsole();
  KeptLines kept;
  DrillPractice drill(person, text, DrillTarget{});
  drill.loadSamples();
  // Two wrong keys timed at 2 s, Tab 0.9 s later; the same line then typed
  // in 6 s, a key for the score and Esc on the next line.
  script().key('X').key('X', 2050).key(9, 900);
  script().key(static_cast<uint8_t>(line[0]));
  script().key(static_cast<uint8_t>(line[1]), 6000 + 50);
  script().type(line.substr(2));
  script().key('x').key(kEsc);
  drill.run();
  EXPECT_EQ(script().keysLeft(), 0u);
  EXPECT_EQ(drill.practiceSeconds(), 8u);
  EXPECT_EQ(script().tones().size(), 2u);
  EXPECT_EQ(inside(21), "     Keys/min: " + std::to_string(line.size() * 10) +
                            "  Accuracy: 100%  WPM: " + std::to_string(wordsOf(line).size() * 10));
  ASSERT_EQ(kept.lines.size(), 1u);
  EXPECT_EQ(kept.lines[0].mode, "drill");
  EXPECT_EQ(kept.lines[0].errors, 0u);
  EXPECT_EQ(kept.lines[0].strikes.size(), line.size());
  EXPECT_EQ(kept.lines[0].strikes[0].typed, static_cast<uint8_t>(line[0]));
}

}  // namespace
