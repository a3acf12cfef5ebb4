// The drill's rules that hold over many lines: keys in stay in, a key with
// no time is not trusted, the weights of the weakest keys, and the shape of
// the words it makes.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "console/scripted.h"
#include "drill_fixture.h"
#include "practice/drill.h"
#include "practice/drillline.h"
#include "practice/drillplan.h"
#include "practice_fixture.h"
#include "support/scripted_keys.h"

namespace {

using practicetest::StrikeFixture;

std::vector<std::string> wordsOf(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

DrillPlan planOf(const std::string& weakestFirst) {
  DrillPlan plan;
  plan.included = weakestFirst;
  plan.weakest = weakestFirst;
  plan.focus = weakestFirst.front();
  return plan;
}

class DrillRulesTest : public practicetest::PracticeTest {};

TEST_F(DrillRulesTest, AKeyBroughtInStaysInWhenItsFiguresFall) {
  std::istringstream text(
      "fall sad lad dad add ask flask salad all as alas lass a fad ads asks dads lads falls sass\n"
      "the other words bring in keys not yet learned\n");
  StrikeFixture person;
  DrillPractice drill(person, text, DrillTarget{});
  drill.loadSamples();
  const std::string order = drill.keyOrder();
  ASSERT_GE(order.size(), 8u);
  // First the six keys at the target, so the next comes in; then they all
  // fall far behind.
  const std::string six = order.substr(0, 6);
  person.typedEach(six, 20, 250).thenRead().typedEach(six, 40, 900, 20);
  script().key(kEnter).key(kEnter).key(kEsc);
  drill.run();
  EXPECT_EQ(person.reads(), 3u);
  EXPECT_EQ(drill.plan().included, order.substr(0, 7));
}

TEST(DrillConfidence, AKeyNeverTimedIsNotConfident) {
  StrikeFixture person;
  // d struck right twenty times, but only as the first key of a line or
  // after a pause: it has no time.
  person.typedEach("fjksl", 20, 250).typed('d', 10, 0).typed('d', 10, stats::kPauseMs + 1);
  const KeyFigureTable figures = keyFigures(person.latest(), DrillTarget{});
  EXPECT_EQ(figures['d'].timed, 0u);
  EXPECT_EQ(figures['d'].confidence, 0.0);
  EXPECT_GE(figures['f'].confidence, 1.0);
  const DrillPlan plan = planDrill("fjdksla;gh", figures, "");
  EXPECT_EQ(plan.included, "fjdksl");  // nothing new comes in
  EXPECT_EQ(plan.focus, 'd');
}

// Strikes of every mode are read before each line: a key in that the
// person got wrong elsewhere is the focus before a key never yet typed.
TEST(DrillConfidence, AKeyStruckWrongComesBeforeAKeyNeverTyped) {
  StrikeFixture person;
  person.typedEach("fjks", 20, 250).typed('d', 20, 250, 6);
  const KeyFigureTable figures = keyFigures(person.latest(), DrillTarget{});
  ASSERT_LT(figures['d'].confidence, 1.0);
  ASSERT_EQ(figures['l'].strikes, 0u);
  const DrillPlan plan = planDrill("fjdksla;gh", figures, "");
  EXPECT_EQ(plan.focus, 'd');
  EXPECT_EQ(plan.weakest.substr(0, 2), "dl");
}

// Fifteen words of the keys a..f: one each of a, b, c and d, the rest of e and f.
constexpr const char* kWeighingWords =
    "aaa bbb ccc ddd ef fe eef fee eff ffe efe fef eeff ffee efef\n";

TEST_F(DrillRulesTest, TheWeakestKeysWeighMostTheThirdStillMoreThanTheRest) {
  const DrillWords bank({kWeighingWords}, {});
  ASSERT_EQ(bank.wordsWithin(keySetOf("abcdef")).size(), drill::kEnoughWords);
  // a is the focus, b the second weakest, c the third; d weighs as e and f.
  const DrillPlan plan = planOf("abcdef");
  std::map<std::string, int> count;
  // The first words of each line, before a word's second time in it
  // (its most) evens the weights out.
  constexpr size_t kFirstWords = 5;
  for (int n = 0; n < 300; ++n) {
    const std::vector<std::string> words = wordsOf(makeDrillLine(plan, bank));
    for (size_t i = 0; i < std::min(words.size(), kFirstWords); ++i) ++count[words[i]];
  }
  // The focus has words of its own; besides, a word weighs 1 and 0.6 or 0.3
  // more for each letter of the second and third weakest: 2.8 for bbb, 1.9
  // for ccc, 1 for ddd.
  EXPECT_GT(count["bbb"], count["ccc"] * 6 / 5) << count["bbb"] << " " << count["ccc"];
  EXPECT_GT(count["ccc"], count["ddd"] * 3 / 2) << count["ccc"] << " " << count["ddd"];
  EXPECT_GT(count["ddd"], 0);
}

TEST_F(DrillRulesTest, NoWordComesTwiceInARow) {
  // aaa is the only word with the focus, and a fifth of every line is it.
  const DrillWords bank({kWeighingWords}, {});
  const DrillPlan plan = planOf("abcdef");
  for (int n = 0; n < 100; ++n) {
    const std::string line = makeDrillLine(plan, bank);
    const auto words = wordsOf(line);
    for (size_t i = 1; i < words.size(); ++i) ASSERT_NE(words[i], words[i - 1]) << line;
  }
}

TEST_F(DrillRulesTest, MadeUpWordsAndKeyGroupsKeepTheirLengths) {
  struct Case {
    std::vector<std::string> text;
    size_t shortest, longest;  // the limits of what is made up
    bool reachesBoth;          // every length between comes up in 200 lines
  } cases[] = {
      // Words of the letter model of the text.
      {{"fall sad lad dad\n", "false dasher kaleidoscope asked fleas\n"},
       LetterModel::kShortest,
       LetterModel::kLongest,
       false},
      {{}, 2, 5, true},  // no text: groups of the keys in
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.longest);
    freshConsole();
    const DrillWords bank(c.text, {});
    const DrillPlan plan = planOf("dfksla");
    size_t shortest = 100, longest = 0;
    for (int n = 0; n < 200; ++n)
      for (const std::string& w : wordsOf(makeDrillLine(plan, bank))) {
        if (bank.sample().occurrences(w) > 0) continue;  // a word of the text
        shortest = std::min(shortest, w.size());
        longest = std::max(longest, w.size());
      }
    if (c.reachesBoth) {
      EXPECT_EQ(shortest, c.shortest);
      EXPECT_EQ(longest, c.longest);
    } else {
      EXPECT_GE(shortest, c.shortest);
      EXPECT_LE(longest, c.longest);
      EXPECT_LT(shortest, longest) << "made-up words of more than one length";
    }
  }
}

TEST_F(DrillRulesTest, AFocusWordUsedUpGivesWayToAnotherRealWordNotAMadeUpOne) {
  // "the" is most of the text: once a line holds it twice, the focus's
  // other real words come, not words made up of its letters.
  std::string text;
  for (int i = 0; i < 40; ++i) text += "the ";
  text +=
      "that hat heat seat sat set test taste state hate east tease these teeth thesis hath "
      "heath sheath tests states sea she has ash sash see seas ease";
  const DrillWords bank({text + "\n"}, {});
  struct Case {
    std::string keys, pair;
  } cases[] = {{"tehas", ""}, {"thesa", "th"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys + " " + c.pair);
    freshConsole();
    DrillPlan plan = planOf(c.keys);
    plan.focusPair = c.pair;
    for (int n = 0; n < 100; ++n) {
      const std::string line = makeDrillLine(plan, bank);
      for (const std::string& w : wordsOf(line)) ASSERT_TRUE(bank.isReal(w)) << w << " in " << line;
      ASSERT_NE(line.find(c.pair.empty() ? c.keys.substr(0, 1) : c.pair), std::string::npos)
          << line;
    }
  }
}

// Among real words that hold the focus, a line draws those where the focus
// is dense: the focus more often, or in fewer strokes. Each word of the text
// occurs once, so only the density tells them apart.
TEST_F(DrillRulesTest, FocusWordsWhereTheFocusIsDenserComeMoreOften) {
  const DrillWords bank(
      {"zeze zete zet zetters set sat rat tar eat tea sea tree rest star rate seat\n"}, {});
  const DrillPlan plan = planOf("zetrsa");
  std::map<std::string, int> first;
  // The first word of a line is always a focus word, drawn by weight alone
  // (no word is yet used up).
  for (int n = 0; n < 400; ++n) ++first[wordsOf(makeDrillLine(plan, bank)).front()];
  struct Case {
    const char* denser;
    const char* sparser;
  } cases[] = {
      {"zeze", "zete"},    // the focus twice in as many strokes
      {"zet", "zetters"},  // the focus once, in fewer strokes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.denser) + " against " + c.sparser);
    EXPECT_GT(first[c.denser], 4 * first[c.sparser]) << first[c.denser] << " " << first[c.sparser];
  }
  EXPECT_EQ(first["zeze"] + first["zete"] + first["zet"] + first["zetters"], 400);
}

// A capital's line goes on with the words the text itself writes with it
// (the nouns of German) once the words it begins sentences with are used
// up, never capitalising a small word away from a sentence's head.
TEST_F(DrillRulesTest, ACapitalGoesOnWithTheWordsTheTextWritesWithIt) {
  std::string text;
  for (int i = 0; i < 30; ++i) text += "kann kein sie sah das und den die hat der ist nie bis oft ";
  text += "sie sah das Kind und den Kopf, den Korb, die Kuh, die Kunst, die Kante und das Kinn\n";
  const DrillWords bank({text}, {});
  const DrillPlan plan = planOf("Kkanisehdutoprfb");
  size_t capitals = 0, all = 0;
  for (int n = 0; n < 50; ++n) {
    const std::string line = makeDrillLine(plan, bank);
    const std::vector<std::string> words = wordsOf(line);
    all += words.size();
    for (size_t i = 0; i < words.size(); ++i) {
      if (words[i].front() != 'K') continue;
      ++capitals;
      if (i > 0 && bank.sample().occurrences(words[i]) == 0) {
        ASSERT_NE(std::string_view(".!?").find(words[i - 1].back()), std::string_view::npos)
            << words[i] << " mid-sentence in " << line;
      }
    }
  }
  // Seven nouns, each up to twice in a line of some fifteen words: far
  // more than the one in five that the small words' weight alone would give.
  EXPECT_GE(5 * capitals, 2 * all) << capitals << " capitals of " << all << " words";
}

// A pair the text's words seldom hold is drilled on real words of the list
// that hold it, not on made-up ones.
TEST_F(DrillRulesTest, APairTheTextSeldomHoldsIsDrilledOnRealWordsOfTheList) {
  // Enough words of the text hold e, none of them ee.
  const DrillWords bank({"the test set tea sea eat ate hat has she ash sat seat heat east hate "
                         "these teas meat mate team steam seam tame\n"},
                        {"sheet", "sheets", "tee", "tees", "thee", "esteem", "settee"});
  DrillPlan plan = planOf("esthamT");
  plan.focusPair = "ee";
  for (int n = 0; n < 50; ++n) {
    const std::string line = makeDrillLine(plan, bank);
    ASSERT_NE(line.find(plan.focusPair), std::string::npos) << line;
    for (const std::string& w : wordsOf(line)) ASSERT_TRUE(bank.isReal(w)) << w << " in " << line;
  }
}

}  // namespace
