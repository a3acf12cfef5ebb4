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
  EXPECT_EQ(pairs.count(pair('t', ' ')), 0u) << "a key and the blank after it are no pair";
  const DrillKeyFigures& start = pairs.at(pair(' ', 't'));  // t at the start of "the"
  EXPECT_EQ(start.timed, 1u);
  EXPECT_DOUBLE_EQ(start.emaMs, 200);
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
  // A key of the order still to come in: only a pair to blame for its
  // trouble (slower than its second key alone), as "he" is, and the new
  // key, never typed, does not keep it out (planNextLine gives the new key
  // every other line).
  EXPECT_EQ(planDrill("thesaq", keys, "", &pairs).focusPair, "he");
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

namespace {

// A slow pair among keys already in, before every key of the order is in:
// "ed" typed a second slower than e and d elsewhere is drilled as the pair,
// not blamed on d.
TEST(DrillPairs, ASlowPairIsTheFocusBeforeEveryKeyIsIn) {
  const std::string order = "etaoinsdhrlu";
  std::vector<stats::KeyStrike> strikes;
  for (int n = 0; n < 30; ++n) {
    append(strikes, typedLine("tea nod sit ant dot", 200));
    // "ed" at 1200 ms, the rest of the line at 200: d falls below the
    // target for it.
    append(strikes, typedLine("toed nod", 200, {}, {3}, 1200));
  }
  const DrillTarget target;
  const KeyFigureTable keys = keyFigures(strikes, target);
  const PairFigureTable pairs = pairFigures(strikes, target);
  DrillPlan plan = planDrill(order, keys, "", &pairs);
  EXPECT_LT(plan.included.size(), order.size());
  EXPECT_EQ(plan.focusPair, "ed");
  EXPECT_EQ(plan.focus, 'e');
  // Line by line the pair has every other line, and the rest go to the
  // next key, h, which d (near the target but for "ed") has let in; also
  // where the
  // strikes read back are a window that drops its oldest line for each new
  // one, so that the lines in it stay as many (here the oldest line typed
  // again).
  DrillPlan previous;
  for (int line = 0; line < 6; ++line) {
    previous = planNextLine(order, strikes, target, previous).plan;
    if (line % 2 == 0) {
      EXPECT_EQ(previous.focusPair, "ed") << "line " << line;
    } else {
      EXPECT_EQ(previous.focusPair, "") << "line " << line;
      EXPECT_EQ(previous.focus, 'h') << "line " << line;
    }
    const auto second = std::find_if(strikes.begin() + 1, strikes.end(),
                                     [](const stats::KeyStrike& k) { return k.ms == 0; });
    const std::vector<stats::KeyStrike> oldest(strikes.begin(), second);
    strikes.erase(strikes.begin(), second);
    append(strikes, oldest);
  }
  // The same slowness spread over every d is d's own, not the pair's.
  strikes.clear();
  for (int n = 0; n < 30; ++n) append(strikes, typedLine("tea nod sit ant dot toed", 200));
  for (auto& s : strikes)
    if (s.expected == 'd' && s.ms > 0) s.ms = 700;
  const KeyFigureTable slowD = keyFigures(strikes, target);
  const PairFigureTable fair = pairFigures(strikes, target);
  plan = planDrill(order, slowD, "", &fair);
  EXPECT_EQ(plan.focusPair, "");
  EXPECT_EQ(plan.focus, 'd');
}

// Strikes of one key at the times given, each after a right strike of f.
void typedTimes(std::vector<stats::KeyStrike>& strikes, char key, int n, uint32_t fromMs,
                uint32_t toMs) {
  for (int i = 0; i < n; ++i) {
    const auto ms = static_cast<uint32_t>(fromMs + (static_cast<int64_t>(toMs) - fromMs) * i /
                                                       std::max(1, n - 1));
    strikes.push_back({'f', 'f', 250});
    strikes.push_back({static_cast<uint8_t>(key), static_cast<uint8_t>(key), ms});
  }
}

// A key stuck far above the target (beyond near it): once it has gained
// nothing for a hundred
// of its strikes the next key comes in; it comes back as the focus for a
// while in every hundred and fifty of its strikes, and row 5 says so. A key
// that was at the target once and has slowed since lets the next key in
// too, and the new key has the focus first.
TEST(DrillPlateau, AStuckKeyLetsTheNextInAndComesBackAtIntervals) {
  const std::string order = "fjdksla;gh";
  struct Case {
    const char* what;
    int strikes;
    uint32_t fromMs, toMs;
    bool holding;
    std::string_view included;
    char focus;
  };
  const Case cases[] = {
      {"still learning: no plateau yet", 80, 560, 560, false, "fjdksl", 'd'},
      {"stuck for a hundred strikes: back as the focus", 110, 560, 560, true, "fjdksla", 'd'},
      {"stuck, away: the new key is the focus", 160, 560, 560, true, "fjdksla", 'a'},
      {"stuck, back again", 260, 560, 560, true, "fjdksla", 'd'},
      {"slow but gaining all along", 200, 900, 520, false, "fjdksl", 'd'},
      {"at the target once, slower since: learned", 60, 250, 480, false, "fjdksla", 'a'},
  };
  const DrillTarget target;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<stats::KeyStrike> strikes;
    for (const char k : std::string("jksl"))
      strikes.insert(strikes.end(), 20, {static_cast<uint8_t>(k), static_cast<uint8_t>(k), 250});
    typedTimes(strikes, 'd', c.strikes, c.fromMs, c.toMs);
    const KeyFigureTable keys = keyFigures(strikes, target);
    EXPECT_EQ(keys['d'].holding, c.holding);
    const DrillPlan plan = planDrill(order, keys, "");
    EXPECT_EQ(plan.included, c.included);
    EXPECT_EQ(plan.focus, c.focus);
    if (plan.focus == 'd' && c.holding) {
      EXPECT_EQ(focusText(plan, keys, target),
                "Focus: d   holding at 560 ms: moving on, back later");
    }
  }
}

// A pair slow for good ("ed" at 900 ms however often it is typed, e and d
// fast elsewhere) holds as a key does: the focus for a while once it has
// gained nothing for a hundred strikes, then away from it for the keys'
// lines, then back, never every other line for good.
TEST(DrillPlateau, APairSlowForGoodComesBackAtIntervalsOnly) {
  // Every key of the order in the line, so that no new key takes the focus.
  const std::string order = "etaodns";
  struct Case {
    int lines;  // each with one "ed"
    bool focus;
  };
  const Case cases[] = {{30, true}, {115, true}, {150, false}, {270, true}};
  const DrillTarget target;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lines) + " lines");
    std::vector<stats::KeyStrike> strikes;
    for (int n = 0; n < c.lines; ++n)
      append(strikes, typedLine("toed nod dot sad", 200, {}, {3}, 900));
    const KeyFigureTable keys = keyFigures(strikes, target);
    const PairFigureTable pairs = pairFigures(strikes, target);
    EXPECT_EQ(pairs.at(pair('e', 'd')).holding, c.lines > 100);
    const DrillPlan plan = planDrill(order, keys, "", &pairs);
    EXPECT_EQ(plan.focusPair == "ed", c.focus) << plan.focusPair;
  }
}

}  // namespace

namespace {

// German in the character set's codes: \x81 is ü.
const std::string kGerman =
    "\x81"
    "ber \x81"
    "ben \x81"
    "brig \x81"
    "bel gr\x81n t\x81r r\x81"
    "be b\x81gel tiger bergen "
    "regen riegel gibt bitte ein neun ring brennen leiter";

std::vector<std::string> tokensOf(const std::string& line) {
  std::vector<std::string> words;
  std::string w;
  for (const char c : line + " ") {
    if (c != ' ') {
      w.push_back(c);
    } else if (!w.empty()) {
      words.push_back(w);
      w.clear();
    }
  }
  return words;
}

// A letter slow at the start of words while its key is fast everywhere else
// ("über" 600 ms from the blank to ü, ü inside "grün" and "tür" 200 ms):
// the start is drilled as the pair of a blank and the letter, at any stage,
// in real words that begin with it; not when the key itself is slow, nor
// when the start is fast, nor for a letter the words cannot begin with.
TEST(DrillWordStarts, ALetterSlowAtWordStartsIsDrilledInWordsThatBeginWithIt) {
  // q and z, never typed, keep the course from being all in.
  const std::string order = "enritgb\x81lqz";
  const std::string line =
      "bitte t\x81r \x81"
      "ber gr\x81n r\x81"
      "be b\x81gel";
  struct Case {
    const char* what;
    uint32_t startMs, insideMs;
    std::string_view starts;
    std::string pair;
    char focus;
  };
  const Case cases[] = {
      {"slow at word starts alone", 600, 200, order, " \x81", '\x81'},
      {"slow everywhere: the key's own trouble", 600, 600, order, "", '\x81'},
      {"fast at word starts too", 200, 200, order, "", 'q'},
      {"a letter no word begins with", 600, 200, "enritgblqz", "", 'q'},
  };
  const DrillTarget target;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Twenty lines: ü slow everywhere is not yet holding on a plateau.
    std::vector<stats::KeyStrike> strikes;
    for (int n = 0; n < 20; ++n) {
      std::vector<stats::KeyStrike> typed = typedLine(line, 200);
      for (size_t i = 1; i < line.size(); ++i)
        if (line[i] == '\x81') typed[i].ms = line[i - 1] == ' ' ? c.startMs : c.insideMs;
      append(strikes, typed);
    }
    const KeyFigureTable keys = keyFigures(strikes, target);
    const PairFigureTable pairs = pairFigures(strikes, target);
    const DrillPlan plan = planDrill(order, keys, "", &pairs, {}, c.starts);
    EXPECT_EQ(plan.focusPair, c.pair);
    EXPECT_EQ(plan.focus, c.focus);
    if (c.pair.empty()) continue;
    EXPECT_EQ(focusText(plan, keys, target, &pairs),
              "Focus: \x81 at word starts   600 ms  100 %   target 343 ms  95 %");
    // Line by line, one in kStartSpacing; the others go to q.
    DrillPlan previous;
    std::string foci;
    for (size_t n = 0; n < 2 * drill::kStartSpacing; ++n) {
      previous = planNextLine(order, strikes, target, previous, c.starts).plan;
      foci += previous.focusPair.empty() ? std::string(1, previous.focus) : "S";
    }
    EXPECT_EQ(foci,
              "Sqqq"
              "Sqqq");

    ScriptedConsole console;
    const DrillWords words({kGerman}, {});
    size_t strokes = 0, starting = 0;
    for (int n = 0; n < 20; ++n) {
      const std::string made = makeDrillLine(plan, words);
      SCOPED_TRACE(made);
      const std::vector<std::string> tokens = tokensOf(made);
      ASSERT_GE(tokens.size(), 2u);
      EXPECT_NE(made.find(" \x81"), std::string::npos);
      strokes += made.size();
      for (size_t i = 1; i < tokens.size(); ++i) {
        if (tokens[i][0] != '\x81') continue;
        starting += tokens[i].size() + 1;
        EXPECT_TRUE(words.isReal(tokens[i])) << tokens[i];
      }
    }
    EXPECT_GE(starting * 100 / strokes, 15u)
        << "words that begin with it, and their blanks, are a fair share of the strokes";
  }
}

// A letter that no real word begins with, never typed at the start of a
// word: once every letter is in, its start is the focus, and a line holds
// one made-up word that begins with it (never the letter alone) among real
// ones. A letter that only ends words ("tau") begins none, made up or not.
TEST(DrillWordStarts, ALetterNoWordBeginsWithGetsOneMadeUpWordALine) {
  ScriptedConsole console;
  const std::string text =
      "taxe axt text nett tante ente tau anna tat tee tanne etat taten tenne nette anne neat tent "
      "ten net tan ant";
  const DrillWords words({text}, {});
  const std::string order = "taenxu";
  const std::string starts = wordStartLetters(order, words);
  EXPECT_NE(starts.find('x'), std::string::npos) << starts;
  EXPECT_EQ(starts.find('u'), std::string::npos) << starts;

  std::vector<stats::KeyStrike> strikes;
  for (int n = 0; n < 15; ++n) append(strikes, typedLine(text, 150));
  const DrillTarget target;
  const KeyFigureTable keys = keyFigures(strikes, target);
  const PairFigureTable pairs = pairFigures(strikes, target);
  const DrillPlan plan = planDrill(order, keys, "", &pairs, {}, starts);
  EXPECT_EQ(plan.focusPair, " x");
  EXPECT_EQ(plan.focus, 'x');
  EXPECT_EQ(focusText(plan, keys, target, &pairs),
            "Focus: x at word starts   new: words that begin with it");
  EXPECT_NE(planDrill(order, keys, "", &pairs).focusPair, " x") << "with no letters' starts given";
  // A key struck and far from the target (n slowed to 600 ms in the
  // latest lines) comes first, as before a key never typed.
  std::vector<stats::KeyStrike> slowN = strikes;
  for (size_t i = slowN.size() * 3 / 4; i < slowN.size(); ++i)
    if (slowN[i].expected == 'n' && slowN[i].ms > 0) slowN[i].ms = 600;
  const KeyFigureTable slowKeys = keyFigures(slowN, target);
  const PairFigureTable slowPairs = pairFigures(slowN, target);
  const DrillPlan weakFirst = planDrill(order, slowKeys, "", &slowPairs, {}, starts);
  EXPECT_EQ(weakFirst.weakest.front(), 'n');
  EXPECT_NE(weakFirst.focusPair, " x");

  for (int n = 0; n < 20; ++n) {
    const std::string made = makeDrillLine(plan, words);
    SCOPED_TRACE(made);
    const std::vector<std::string> tokens = tokensOf(made);
    ASSERT_GE(tokens.size(), 2u);
    size_t madeUp = 0;
    for (const std::string& t : tokens) {
      if (words.isReal(t)) continue;
      ++madeUp;
      EXPECT_EQ(t, tokens.back()) << "the made-up word ends the line";
      EXPECT_EQ(t[0], 'x');
      EXPECT_GE(t.size(), 3u) << "never the letter alone";
    }
    EXPECT_EQ(madeUp, 1u);
  }
}

}  // namespace
