#pragma once
// The figures every practice scores a typed text by, and their row.

#include <cstdint>
#include <string_view>

#include "stats/stats.h"

// Maximal runs of characters other than the space; a tab belongs to a word.
uint32_t countWords(std::string_view text);

struct TypingScore {
  uint32_t keysPerMinute;
  uint32_t accuracy;  // per cent
  uint32_t wordsPerMinute;
  // At this speed the score adds its doubting remark.
  bool tooFast() const { return keysPerMinute >= stats::kTooFastKpm; }
};

// keys * 60 and words * 60 in unsigned 32 bits, divided by the seconds in
// floating point; accuracy in integers; every figure truncated. keys > 0.
TypingScore scoreOf(uint32_t keys, uint32_t errors, uint32_t words, double seconds);

// Where a mode shows its score and what the row holds.
struct ScoreRow {
  int16_t x, y;
  // "  Words: N" after the figures (text practice).
  bool showWords = false;
  // The too-fast remark two columns in on the row below (text practice)
  // rather than right after the figures.
  bool remarkBelow = false;
};

// The score row: the row blanked from x, then in light magenta "Keys/min: K
// Accuracy: A%  WPM: W" (and the words), and at 1000 keys a minute or more
// the remark in yellow, cut at the frame's last inner column. Nothing at all
// when keys is 0. For a screen reader, all of it on the one row in light
// grey, moved left where it would not fit.
void showScoreRow(const ScoreRow& row, uint32_t keys, uint32_t errors, uint32_t words,
                  double seconds);

// The right border of the practice frame is column 80.
inline constexpr int kLastInnerColumn = 79;

// The remark shown beside a score that seems too fast to be true.
inline constexpr std::string_view kTooFastRemark = " Could you really type so fast?";
