#pragma once
// How the drill decides what to practise: the keys brought in so far and
// the focus, from the figures of the person's strikes. Everything here
// follows from the strikes and the random numbers of the console, so the
// same statistics and the same random numbers always give the same lines.

#include <string>
#include <string_view>
#include <vector>

#include "practice/drillfigures.h"
#include "practice/drillwords.h"
#include "stats/stats.h"

struct DrillPlan {
  std::string included;  // the keys in, in learning order
  std::string weakest;   // the same keys, the least confident first
  char focus = 0;        // weakest.front(); 0 when no key is in
  // Once every key of the order is in and confident: the weakest pair of
  // them (focus is then its first key); or a blank and a letter
  // (drill::kWordStart), the letter at the start of words (focus is then
  // the letter).
  std::string focusPair;
  // The focus key is holding on a plateau (DrillKeyFigures::holding), back
  // for a while.
  bool holding = false;
  // The keys in that have been settled (confident, at the target once, or
  // holding) on this plan or one before it: a key that got there once does
  // not hold the next key back when a night or a slip of accuracy sets it
  // back, though it stays the focus while weak.
  std::string settled;
  // Lines since the last whose focus was a letter at word starts.
  size_t sinceWordStart = drill::kStartSpacing;
  // Words to type again, the most recent first (wordsToRepeat).
  std::vector<std::string> again;
};

// The order the drill brings the keys of the loaded keyboard in, for its
// words: frequencyOrder of the letter model's letters, kept to the
// characters the words carry (the whole layout's order when they carry
// none of them).
std::string drillOrder(const DrillWords& words);

// The small letters of the order whose start of a word the drill can give
// lines for: a real word of the text or the list begins with the letter, or
// the letter model leads on from it to make one up ("ß" leads on to
// "ßen"; French "ù" ends every word it is in, and begins none).
std::string wordStartLetters(std::string_view order, const DrillWords& words);

// The keys in: the first kFirstKeys of the order, every key learned (struck
// kLearnedStrikes times) or already in (keptIn), and, once every one of those
// is settled (has reached confidence 1 or is near the target, is holding on
// a plateau, or was settled on an earlier plan: settledBefore), the next key
// of the order. The focus is the key in with the lowest confidence, the earlier in
// the order on a tie; keys struck and below confidence 1 (and holding keys
// on their return) come before keys never struck, unless every one of them
// is near the target, and holding keys away come last. Once every small
// letter of the order is in, a letter below confidence 1 (not holding
// away) comes before every key that is not one.
// With pair figures, at any stage, a pair of two letters in struck
// kPairStrikes times or more that is to blame for its trouble (slower or
// more often wrong than its second key alone) and weaker than the focus key
// (or any such pair while the focus key has never been typed) is the focus
// instead; once every key of the order is in and settled, the
// least confident such pair of any kind. A pair holding on a plateau is
// the focus only on its returns, as a key is.
// A letter of wordStarts whose key is at confidence 1 has its start of a
// word (the pair of a blank and the letter) weighed as such a pair: at any
// stage once struck kLearnedStrikes times there and below confidence 1;
// and once every small letter of the order is in, while struck there
// fewer than kPairStrikes times (a start the words seldom give, new for
// good unless drilled) and the focus key is not one struck, weak and not
// near the target. Its focus key is then the letter.
DrillPlan planDrill(std::string_view order, const KeyFigureTable& figures, std::string_view keptIn,
                    const PairFigureTable* pairs = nullptr, std::string_view settledBefore = {},
                    std::string_view wordStarts = {});

// Everything the drill works out before a line, from the latest strikes.
struct DrillStep {
  KeyFigureTable keys{};
  PairFigureTable pairs;
  DrillPlan plan;
};
// planDrill with the key and pair figures, the keys of the previous plan
// kept in and settled, and the words to type again. Before every key is in, a pair is
// the focus on every other line at most: never right after a line whose
// focus was a pair. A letter at word starts is the focus on one line in
// kStartSpacing at most.
DrillStep planNextLine(std::string_view order, const std::vector<stats::KeyStrike>& strikes,
                       const DrillTarget& target, const DrillPlan& previous,
                       std::string_view wordStarts = {});

// "Focus: t   212 ms  91 %   target 343 ms  95 %"; "Focus: t   new key:
// type it a few times" while the key has no time yet; "Focus: th   ..."
// with the pair's figures for a pair.
std::string focusText(const DrillPlan& plan, const KeyFigureTable& figures,
                      const DrillTarget& target, const PairFigureTable* pairs = nullptr);
