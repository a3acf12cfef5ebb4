// The drill beyond single keys: pairs of keys once every key is learned,
// and words missed or typed slowly coming back.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/scripted.h"
#include "practice/drillline.h"
#include "practice/drillplan.h"

namespace {

// A line as typed: each key `ms` after the one before (the first with no
// time), the keys at the places in `wrong` struck as 'X', and the places in
// `slow` taking `slowMs` instead.
std::vector<stats::KeyStrike> typedLine(const std::string& line, uint32_t ms,
                                        const std::vector<size_t>& wrong = {},
                                        const std::vector<size_t>& slow = {}, uint32_t slowMs = 0) {
  std::vector<stats::KeyStrike> strikes;
  for (size_t i = 0; i < line.size(); ++i) {
    const auto c = static_cast<uint8_t>(line[i]);
    const bool isWrong = std::find(wrong.begin(), wrong.end(), i) != wrong.end();
    const bool isSlow = std::find(slow.begin(), slow.end(), i) != slow.end();
    strikes.push_back({c, isWrong ? uint8_t{'X'} : c, i == 0 ? 0u : isSlow ? slowMs : ms});
  }
  return strikes;
}

void append(std::vector<stats::KeyStrike>& to, const std::vector<stats::KeyStrike>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

uint16_t pair(char a, char b) {
  return static_cast<uint16_t>(static_cast<uint8_t>(a) * 256 + static_cast<uint8_t>(b));
}

TEST(DrillPairs, APairIsTimedFromItsFirstKeyToItsSecondWithinALine) {
  std::vector<stats::KeyStrike> strikes;
  append(strikes, typedLine("that the", 200, {}, {1}, 400));  // t-h 400 ms, then 200
  append(strikes, typedLine("hat", 150));                     // no pair t-h across the lines
  append(strikes, typedLine("th", 150, {0}));                 // a wrong first key: no pair
  append(strikes, typedLine("th", 150, {1}));                 // a wrong second: an error
  const PairFigureTable pairs = pairFigures(strikes, DrillTarget{});
  const DrillKeyFigures& th = pairs.at(pair('t', 'h'));
  EXPECT_EQ(th.strikes, 3u);
  EXPECT_EQ(th.timed, 2u);
  EXPECT_DOUBLE_EQ(th.emaMs, 400 + 0.1 * (200 - 400));
  EXPECT_EQ(th.recentWrong, 1u);
  EXPECT_EQ(pairs.count(pair('t', ' ')), 0u) << "a blank is no part of a pair";
  EXPECT_EQ(pairs.at(pair('h', 'a')).strikes, 2u);
  EXPECT_EQ(pairs.at(pair('a', 't')).strikes, 2u);
}

TEST(DrillPairs, OnceEveryKeyIsLearnedTheFocusMovesToTheWeakestPair) {
  std::vector<stats::KeyStrike> strikes;
  // Every key fast; "he" slow at 500 ms.
  for (int n = 0; n < 10; ++n) append(strikes, typedLine("the hat sat eat", 150, {}, {2}, 500));
  const KeyFigureTable keys = keyFigures(strikes, DrillTarget{});
  const PairFigureTable pairs = pairFigures(strikes, DrillTarget{});
  const DrillPlan plan = planDrill("thesa", keys, "", &pairs);
  EXPECT_EQ(plan.focusPair, "he");
  EXPECT_EQ(plan.focus, 'h');
  EXPECT_EQ(focusText(plan, keys, DrillTarget{}, &pairs),
            "Focus: he   500 ms  100 %   target 343 ms  95 %");
  // A key of the order still to come in: no pair yet.
  EXPECT_EQ(planDrill("thesaq", keys, "", &pairs).focusPair, "");
  EXPECT_EQ(planDrill("thesa", keys, "", nullptr).focusPair, "");

  ScriptedConsole console;
  const DrillWords words({"the then there her here hence he ate sat hat tea seat heat"}, {});
  DrillPlan pairPlan = plan;
  pairPlan.included = "thesan";
  for (int n = 0; n < 20; ++n) {
    const std::string line = makeDrillLine(pairPlan, words);
    SCOPED_TRACE(line);
    size_t count = 0;
    for (size_t at = line.find("he"); at != std::string::npos; at = line.find("he", at + 2))
      ++count;
    EXPECT_GE(count * 2 * 100 / line.size(), 12u) << "the pair's strokes are a fair share";
  }
}

TEST(DrillWordsAgain, MissedAndSlowWordsComeBackUntilTypedRightAndAtSpeed) {
  std::vector<stats::KeyStrike> strikes;
  // Twelve words at 100 ms a key; "lad" mistyped, "flask" slow (400 ms a key).
  append(strikes, typedLine("sad lad dad ask as alas", 100, {5}));
  append(strikes, typedLine("fall flask salad lass ads fad", 100, {}, {6, 7, 8, 9}, 400));
  EXPECT_EQ(wordsToRepeat(strikes), (std::vector<std::string>{"flask", "lad"}));

  // "lad" typed right again; "flask" still slow.
  append(strikes, typedLine("lad flask", 100, {}, {5, 6, 7, 8}, 400));
  EXPECT_EQ(wordsToRepeat(strikes), (std::vector<std::string>{"flask"}));
  append(strikes, typedLine("flask", 100));
  EXPECT_EQ(wordsToRepeat(strikes), std::vector<std::string>{});

  // A wrong key rubbed out and struck again: the word as meant.
  std::vector<stats::KeyStrike> rubbed = typedLine("sad", 100);
  rubbed.insert(rubbed.begin() + 2, {'a', 'a', 100});
  rubbed[1].typed = 'X';
  EXPECT_EQ(wordsToRepeat(rubbed), (std::vector<std::string>{"sad"}));
}

TEST(DrillWordsAgain, UpToTwoOfThemBeginTheNextLineWhereTheyFit) {
  ScriptedConsole console;
  const DrillWords words({"sad lad dad ask as alas fall flask salad lass ads fad falls dads lads"},
                         {});
  DrillPlan plan;
  plan.included = "asdlfk";
  plan.weakest = "kasdlf";
  plan.focus = 'k';
  plan.again = {"lad", "zebra", "flask", "dad"};  // zebra does not fit
  const std::string line = makeDrillLine(plan, words);
  EXPECT_EQ(line.substr(0, 10), "lad flask ") << line;
  EXPECT_NE(line.find('k'), std::string::npos);
}

}  // namespace
