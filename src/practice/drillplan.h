#pragma once
// What the drill knows about each key, and how it decides what to practise:
// per-key figures from the person's strikes, a confidence against the
// target, the keys brought in so far, the focus key, and the lines made for
// them. Everything here follows from the strikes and the random numbers of
// the console, so the same statistics and the same random numbers always
// give the same lines.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "practice/wordbank.h"
#include "stats/stats.h"

// The speed and accuracy a key must reach.
struct DrillTarget {
  static constexpr unsigned kDefaultWpm = 35;
  static constexpr double kAccuracy = 0.95;
  unsigned wpm = kDefaultWpm;
  // Five keys make a word: 35 WPM is 175 keys a minute, 342.9 ms a key.
  double keyMs() const { return 60000.0 / (5.0 * (wpm == 0 ? 1 : wpm)); }
  // The same, rounded to whole milliseconds, as the screen shows it.
  unsigned shownMs() const { return static_cast<unsigned>(keyMs() + 0.5); }
};

// One key's figures as the drill weighs them: a smoothed time and the error
// rate of its latest strikes, from the strikes read back; unlike the
// statistics' own stats::KeyFigures (what the statistics screen shows), no
// count of what was struck in its place.
struct DrillKeyFigures {
  uint32_t strikes = 0;      // printable keys struck where this key was expected
  uint32_t timed = 0;        // right strikes that count for the time
  double emaMs = 0;          // smoothed milliseconds of the right strikes
  uint32_t recent = 0;       // the latest strikes, at most kRecentStrikes
  uint32_t recentWrong = 0;  // wrong ones among them
  double confidence = 0;

  double errorRate() const { return recent == 0 ? 0.0 : double(recentWrong) / recent; }
};

using KeyFigureTable = std::array<DrillKeyFigures, 256>;

namespace drill {

// The strikes read back for the figures: many lines' worth.
inline constexpr size_t kStrikeHistory = 10000;
// The smoothing of the time to type: each right strike moves it a tenth of
// the way.
inline constexpr double kAlpha = 0.1;
// The error rate is taken over this many of the key's latest strikes.
inline constexpr uint32_t kRecentStrikes = 50;
// A key needs this many strikes before it can be trusted at full
// confidence; a key struck this often is learned and stays in.
inline constexpr uint32_t kLearnedStrikes = 10;
// The keys a person starts with.
inline constexpr size_t kFirstKeys = 6;
// The longest drill line.
inline constexpr size_t kLineLimit = 77;
// Fewer real words than this, and made-up words fill the line.
inline constexpr size_t kEnoughWords = 15;

}  // namespace drill

// The figures of every key from the strikes, oldest first. Confidence is
// the least of: the target time over the smoothed time (0 before any timed
// strike), the accuracy of the latest strikes over the target accuracy, and
// the strikes so far over kLearnedStrikes.
KeyFigureTable keyFigures(const std::vector<stats::KeyStrike>& strikes, const DrillTarget& target);

struct DrillPlan {
  std::string included;  // the keys in, in learning order
  std::string weakest;   // the same keys, the least confident first
  char focus = 0;        // weakest.front(); 0 when no key is in
};

// The keys in: the first kFirstKeys of the order, every key learned (struck
// kLearnedStrikes times) or already in (keptIn), and, once every one of those
// has reached confidence 1, the next key of the order. The focus is the key
// in with the lowest confidence, the earlier in the order on a tie.
DrillPlan planDrill(std::string_view order, const KeyFigureTable& figures, std::string_view keptIn);

// One line of at most kLineLimit characters for the plan: words of the bank
// made only of the keys in, chosen at random with the focus key weighing
// most and the next two weakest keys next; with fewer than kEnoughWords such
// words, made-up words from the bank's letter pairs (or, with no pairs,
// groups of the keys in) take their share. Never empty while a key is in.
std::string makeDrillLine(const DrillPlan& plan, const WordBank& bank);

// A line unlike the one before: the line, or when it equals previous, the
// line with its words turned round by one (or its last word dropped).
std::string unlikePrevious(std::string line, const std::string& previous);

// "Focus: t   212 ms  91 %   target 343 ms  95 %"; a key not timed or not
// struck yet shows "-" for its time or accuracy.
std::string focusText(const DrillPlan& plan, const KeyFigureTable& figures,
                      const DrillTarget& target);
