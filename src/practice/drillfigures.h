#pragma once
// What the drill knows about each key and pair of keys, from the person's
// strikes: a smoothed time, the error rate of the latest strikes and a
// confidence against the target; and the words they missed or typed slowly
// lately, to type again.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "practice/drillwords.h"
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
  double bestMs = 0;         // the smoothed time at its last gain (0 before settled)
  double lowestMs = 0;       // the lowest smoothed time once settled (0 before)
  uint32_t sinceBest = 0;    // timed strikes since that gain
  uint32_t recent = 0;       // the latest strikes, at most kRecentStrikes
  uint32_t recentWrong = 0;  // wrong ones among them
  double confidence = 0;

  double errorRate() const { return recent == 0 ? 0.0 : double(recentWrong) / recent; }
  // Slower than the target and no gain for kPlateauStrikes of its timed
  // strikes: more of the same drill will not move it now.
  bool holding = false;
  // Once at the target time, and accurate now: a key the person has
  // learned, though a night or a pause has slowed it since.
  bool reached = false;
  // Struck kLearnedStrikes times, accurate now, and within kNearSpeed of
  // the target time: near enough to get the rest of the way beside a new
  // key.
  bool nearTarget = false;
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
// A key's best time counts once this many timed strikes have settled it;
// after that it must fall by kPlateauGain to count as a gain, and a key
// below the target with no gain for kPlateauStrikes timed strikes is
// holding. A person learning a key gains that much within some thirty to
// sixty strikes while they still can; a hundred strikes with none is a
// plateau, not noise of the smoothing.
inline constexpr uint32_t kSettleStrikes = 10;
inline constexpr double kPlateauGain = 0.03;
inline constexpr uint32_t kPlateauStrikes = 100;
// A holding key comes back as the focus for kReturnStrikes of its timed
// strikes in every kReturnSpacing, counted from its plateau.
inline constexpr uint32_t kReturnSpacing = 150;
inline constexpr uint32_t kReturnStrikes = 30;
// A key whose smoothed time is within the target time over this share (490
// ms at 35 WPM) lets the next key in, and is the focus again whenever it is
// the weakest once the new key has its first strikes. The last part of the
// way, slowed again by every night, would otherwise hold each new key back,
// and the keys not yet in, never typed, are the slowest of all.
inline constexpr double kNearSpeed = 0.7;
// A key needs this many strikes before it can be trusted at full
// confidence; a key struck this often is learned and stays in.
inline constexpr uint32_t kLearnedStrikes = 10;
// The keys a person starts with.
inline constexpr size_t kFirstKeys = 6;
// What row 5 says of a focus key with no figures yet.
inline constexpr std::string_view kNewKeyHint = "new key: type it a few times";
// What row 5 says of a focus key holding on a plateau, after its time.
inline constexpr std::string_view kHoldingHint = "moving on, back later";
// The first key of a pair that is its second key at the start of a word.
inline constexpr char kWordStart = ' ';
// A letter at the start of words is the focus on one line in this many
// at most.
inline constexpr size_t kStartSpacing = 4;
// What row 5 says after a letter in focus at the start of words.
inline constexpr std::string_view kWordStartHint = " at word starts";
// What row 5 says of a letter at word starts not yet typed there.
inline constexpr std::string_view kNewWordStartHint = "new: words that begin with it";
// A pair of keys needs this many timed strikes before it can be the focus.
inline constexpr uint32_t kPairStrikes = 5;
// Missed and slow words: looked for in this many of the latest strikes (some
// twenty lines), slow at this many times the median time a key of the
// person's words, and this many of them in a line at most.
inline constexpr size_t kWordHistory = 1600;
inline constexpr double kSlowWord = 1.5;
inline constexpr size_t kWordsAgain = 2;
// The longest drill line.
inline constexpr size_t kLineLimit = 77;
// Fewer real words than this, and made-up words fill the line.
inline constexpr size_t kEnoughWords = DrillWords::kEnoughWords;

}  // namespace drill

// The figures of every key from the strikes, oldest first. Confidence is
// the least of: the target time over the smoothed time (0 before any timed
// strike), the accuracy of the latest strikes over the target accuracy, and
// the strikes so far over kLearnedStrikes.
KeyFigureTable keyFigures(const std::vector<stats::KeyStrike>& strikes, const DrillTarget& target);

// The figures of each pair of keys struck one after the other in a line,
// by first * 256 + second, as for keys: the time is the second key's (from
// the first key to it), an error a wrong second key after a right first.
// A blank and the key after it are a pair too (kWordStart): that key at
// the start of a word; a key and the blank after it are none.
using PairFigureTable = std::unordered_map<uint16_t, DrillKeyFigures>;
PairFigureTable pairFigures(const std::vector<stats::KeyStrike>& strikes,
                            const DrillTarget& target);

// The words of the latest kWordHistory strikes whose latest typing was
// wrong, or slower a key than kSlowWord times the median of those words
// (with ten words or more to take it from); the most recent first.
std::vector<std::string> wordsToRepeat(const std::vector<stats::KeyStrike>& strikes);
