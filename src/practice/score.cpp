#include "practice/score.h"

#include "console/console.h"
#include "console/helpers.h"

uint32_t countWords(std::string_view text) {
  uint32_t count = 0;
  bool inWord = false;
  for (char c : text) {
    const bool space = c == ' ';
    if (!space && !inWord) ++count;
    inWord = !space;
  }
  return count;
}

typingScore scoreOf(uint32_t keys, uint32_t errors, uint32_t words, double seconds) {
  return {static_cast<uint32_t>(keys * 60u / seconds), (keys - errors) * 100u / keys,
          static_cast<uint32_t>(words * 60u / seconds)};
}

void startTiming(stopwatch& watch) {
  beep(500, 50);
  watch.start();
}

void printScore(const typingScore& score) {
  putText("Keys/min: ");
  printUnsigned(score.keysPerMinute);
  putText("  Accuracy: ");
  printUnsigned(score.accuracy);
  putText("%");
  putText("  WPM: ");
  printUnsigned(score.wordsPerMinute);
}
