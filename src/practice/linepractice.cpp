#include "practice/linepractice.h"

#include <string_view>

#include "console/console.h"
#include "console/helpers.h"
#include "console/platform.h"
#include "practice/score.h"

namespace {

constexpr int kScoreColor = 13;
constexpr int kBoastColor = 14;
constexpr int kSampleColor = 10;
constexpr int kRightColor = 15;

// The sample's character at p as its unsigned code; 0 past the end, so an
// empty line lights nothing.
int16_t codeAt(const std::string& sample, size_t p) {
  return p < sample.size() ? static_cast<int16_t>(static_cast<uint8_t>(sample[p])) : 0;
}

}  // namespace

linePractice::linePractice() = default;

void linePractice::run() {}

void linePractice::drawTitle(std::string_view title) {
  setColor(14);
  gotoXY(titleX, titleY);
  putText(title);
  setColor(9);
  drawBox(1, 1, 80, 24);
}

int16_t linePractice::practiseLine() {
  const int16_t result = typeLine();
  board.moveLight(keyCode::space);
  palms.dropFinger();
  if (result == lineDone) {
    waitAnyKey();
    showScore();
  }
  return result;
}

void linePractice::showSample() {
  clearLine(sampleX, sampleY);
  gotoXY(sampleX, sampleY);
  setColor(kSampleColor);
  putText(sample);
}

void linePractice::endTiming() {
  watch.stop();
  lastSeconds = watch.elapsed() / 1000.0;
  // Each timed line adds its whole seconds; the fraction is dropped.
  modeSeconds = static_cast<uint32_t>(modeSeconds + lastSeconds);
}

int16_t linePractice::typeLine() {
  if (sample.size() > kSampleLimit) sample.resize(kSampleLimit);
  clearLine(typeX, typeY);
  gotoXY(typeX, typeY);
  const size_t n = sample.size();
  words = countWords(sample);
  watch.reset(0);
  bool started = false;
  size_t p = 0;
  int16_t key = 0;
  try {
    do {
      const int16_t expected = codeAt(sample, p);
      palms.showFinger(expected);
      board.moveLight(expected);
      readKey(key);
      if (key >= keyCode::space) {
        // A character below 32 in the sample (a tab) matches no key, and
        // an empty line matches nothing at all.
        if (p < n && key == expected) {
          setColor(kRightColor);
          putChar(static_cast<uint8_t>(key));
          marks[p] = 1;
        } else {
          markWrong(static_cast<uint8_t>(key));
          marks[p] = 0;
        }
        if (!started) {
          startTiming(watch);
          started = true;
        }
        ++p;
      } else if (key == keyCode::backspace && p > 0) {
        putText(kRubOut);
        --p;
      }
    } while (p < n && key != keyCode::esc && key != keyCode::enter);
  } catch (const Interrupted&) {
    // The person left the program mid-line: the seconds typed so far still count.
    if (started) endTiming();
    throw;
  }
  if (started) endTiming();
  keys = static_cast<uint32_t>(n);
  if (key != keyCode::esc) {
    errors = 0;
    for (size_t i = 0; i < n; ++i)
      if (marks[i] == 0) ++errors;
  }
  if (p == n) return lineDone;
  if (key == keyCode::esc) return lineEscaped;
  if (key == keyCode::enter) return lineSkipped;
  return lineOverrun;
}

void linePractice::showScore() {
  if (keys == 0) return;
  clearLine(scoreX, scoreY);
  const typingScore score = scoreOf(keys, errors, words, lastSeconds);
  setColor(kScoreColor);
  gotoXY(scoreX, scoreY);
  printScore(score);
  if (score.tooFast()) {
    setColor(kBoastColor);
    putText(kTooFastRemark);
  }
}
