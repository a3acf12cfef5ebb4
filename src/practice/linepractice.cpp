/*
 * Drives the typing of sample lines: practiseUntilEscape has the derived mode pick a sample, draws
 * it, has it typed and repeats until Esc. typeSample does the typing through step and leaves keys,
 * errors and words in members, which showScore prints once practiseLine has seen a completed line.
 */
#include "practice/linepractice.h"

#include <optional>
#include <string_view>

#include "console/colors.h"
#include "console/console.h"
#include "console/helpers.h"
#include "console/speech.h"
#include "practice/score.h"
#include "practice/speaking.h"

linePractice::linePractice() = default;

void linePractice::run() {}

void linePractice::drawTitle(std::string_view title) {
  setColor(color::yellow);
  gotoXY(titleX, titleY);
  putText(title);
  setColor(color::lightBlue);
  drawBox(1, 1, 80, 24);
  speech::say(title, speech::Cut::yes);
  titleSaid = true;
}

void linePractice::drawScreen(std::string_view hint, int16_t hintX) {
  clearScreen();
  showTitle();
  setColor(color::lightGrey);
  showAt(hintX, promptY, hint, static_cast<int16_t>(79 - hintX));
  speech::say(hint);
  board.drawKeys();
  palms.drawFingers();
}

void linePractice::practiseUntilEscape() {
  int16_t result = lineDone;
  do {
    nextSample();
    showSample();
    result = practiseLine();
  } while (result != lineEscaped);
}

int16_t linePractice::practiseLine() {
  const int16_t result = typeLine();
  board.moveLight(keycode::space);
  palms.dropFinger();
  if (result == lineDone) {
    sayLineDone();
    waitAnyKey();
    showScore();
  }
  return result;
}

void linePractice::showSample() {
  clearLine(sampleX, sampleY);
  gotoXY(sampleX, sampleY);
  setColor(color::lightGreen);
  putText(sample);
}

int16_t linePractice::typeLine() {
  // Trimmed before the call because the view passed as spoken takes its length here; the resize in
  // typeSample would not shorten it.
  if (sample.size() > kSampleLimit) sample.resize(kSampleLimit);
  return typeSample({}, sample);
}

int16_t linePractice::typeSample(std::u32string_view given, std::string_view spoken) {
  if (sample.size() > kSampleLimit) sample.resize(kSampleLimit);
  clearLine(typeX, typeY);
  gotoXY(typeX, typeY);
  const size_t n = sample.size();
  words = countWords(sample);
  PracticeTiming timing(watch, lastSeconds, modeSeconds);
  sayLine(spoken, titleSaid);
  titleSaid = false;
  // Declared after timing, which the marker holds by reference, so the marker is destroyed first.
  std::optional<LinePaceMarker> marker;
  if (pace_ && !console::screenReader())
    if (const std::optional<double> wpm = pace_(statsMode()); wpm && *wpm > 0)
      marker.emplace(sampleX, sampleY, sample, color::lightGreen, *wpm, timing);
  step.setTick(marker ? &*marker : nullptr);
  const TypingStep::Typed typed = step.typeLine(sample, timing, true, TabKey::restarts,
                                                {statsMode(), statsCourseLine()}, given);
  // step is a member and outlives the marker, so it must not keep the pointer.
  step.setTick(nullptr);
  keys = static_cast<uint32_t>(n - step.givenCount());
  // A position keeps its mark until it is typed again, also from line to line.
  for (size_t i = 0; i < n; ++i)
    if (step.mark(i) != TypingStep::kUntyped) marks[i] = step.mark(i);
  // After Esc the error count of the line before stays as it was.
  if (typed.key != keycode::esc) {
    errors = 0;
    for (size_t i = 0; i < n; ++i)
      if (marks[i] == TypingStep::kWrong) ++errors;
  }
  // Tested before the key, so an empty line left at position 0 is done even when the key was Esc;
  // with 0 keys its score row shows nothing.
  if (typed.position == n) return lineDone;
  if (typed.key == keycode::esc) return lineEscaped;
  if (typed.key == keycode::enter) return lineSkipped;
  return lineOverrun;
}

void linePractice::showScore() { showScoreRow({scoreX, scoreY}, keys, errors, words, lastSeconds); }
