#pragma once
// The figures every practice scores a typed text by, and their row.

#include <cstdint>
#include <string_view>

#include "console/stopwatch.h"

// Maximal runs of characters other than the space; a tab belongs to a word.
uint32_t countWords(std::string_view text);

struct typingScore {
  uint32_t keysPerMinute;
  uint32_t accuracy;  // per cent
  uint32_t wordsPerMinute;
  // At this speed the score adds its doubting remark.
  bool tooFast() const { return keysPerMinute >= 1000; }
};

// keys * 60 and words * 60 in unsigned 32 bits, divided by the seconds in
// floating point; accuracy in integers; every figure truncated. keys > 0.
typingScore scoreOf(uint32_t keys, uint32_t errors, uint32_t words, double seconds);

// The first key of a timed text: the 500 Hz beep, then the watch starts, so
// the first key's own time is not counted.
void startTiming(stopwatch& watch);

// "Keys/min: K  Accuracy: A%  WPM: W" at the cursor in the colour in force.
void printScore(const typingScore& score);

// The remark shown beside a score that seems too fast to be true.
inline constexpr std::string_view kTooFastRemark = " Could you really type so fast?";
