#include "practice/score.h"

#include "console/colors.h"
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

TypingScore scoreOf(uint32_t keys, uint32_t errors, uint32_t words, double seconds) {
  return {static_cast<uint32_t>(keys * 60u / seconds), (keys - errors) * 100u / keys,
          static_cast<uint32_t>(words * 60u / seconds)};
}

void showScoreRow(const ScoreRow& row, uint32_t keys, uint32_t errors, uint32_t words,
                  double seconds) {
  if (keys == 0) return;
  clearLine(row.x, row.y);
  const TypingScore score = scoreOf(keys, errors, words, seconds);
  gotoXY(row.x, row.y);
  setColor(color::lightMagenta);
  putText("Keys/min: ");
  printUnsigned(score.keysPerMinute);
  putText("  Accuracy: ");
  printUnsigned(score.accuracy);
  putText("%");
  putText("  WPM: ");
  printUnsigned(score.wordsPerMinute);
  if (row.showWords) {
    putText("  Words: ");
    printUnsigned(words);
  }
  if (score.tooFast()) {
    if (row.remarkBelow) gotoXY(row.x + 2, row.y + 1);
    // The figures are shown whole; the remark gives way at the frame.
    const int room = kLastInnerColumn - cursorX() + 1;
    if (cursorY() != (row.remarkBelow ? row.y + 1 : row.y) || room <= 0) return;
    setColor(color::yellow);
    putText(kTooFastRemark.substr(0, static_cast<size_t>(room)));
  }
}
