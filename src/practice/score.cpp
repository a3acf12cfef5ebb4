#include "practice/score.h"

#include <algorithm>
#include <string>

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

namespace {

// The score as a screen reader reads it: one line in one colour, the remark
// on it too, moved left where it would run past the frame; as on the
// coloured row, the figures are whole and the remark gives way.
void showPlainScore(const ScoreRow& row, const TypingScore& score, uint32_t words) {
  std::string text = "Keys/min: " + std::to_string(score.keysPerMinute) +
                     "  Accuracy: " + std::to_string(score.accuracy) +
                     "%  WPM: " + std::to_string(score.wordsPerMinute);
  if (row.showWords) text += "  Words: " + std::to_string(words);
  if (score.tooFast()) text += kTooFastRemark;
  const int x =
      std::max(1, std::min<int>(row.x, kLastInnerColumn - static_cast<int>(text.size()) + 1));
  text.resize(std::min<size_t>(text.size(), static_cast<size_t>(kLastInnerColumn - x + 1)));
  clearLine(static_cast<int16_t>(x), row.y);
  gotoXY(x, row.y);
  setColor(color::lightGrey);
  putText(text);
}

}  // namespace

void showScoreRow(const ScoreRow& row, uint32_t keys, uint32_t errors, uint32_t words,
                  double seconds) {
  if (keys == 0) return;
  const TypingScore score = scoreOf(keys, errors, words, seconds);
  if (console::screenReader()) {
    showPlainScore(row, score, words);
    return;
  }
  clearLine(row.x, row.y);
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
