/*
 * Lets the user enter a few characters and repeats them along a row as the line to type. run
 * alternates between nextSample, which reads the entry and builds the sample, and practiseLine,
 * which types that same sample again and again. Esc while typing leads back to the entry prompt;
 * Esc at the prompt makes nextSample return 0, which ends the mode.
 */
#include <string_view>

#include "console/colors.h"
#include "console/console.h"
#include "console/helpers.h"
#include "console/speech.h"
#include "console/spoken.h"
#include "practice/modes.h"

namespace {

// The most characters a drill is built from; the last one ends the entry.
constexpr size_t kMaxLetters = 35;

constexpr std::string_view kTitle = "Letter Practice";
constexpr std::string_view kExitHint = "Press ESC to exit";
constexpr std::string_view kInstruction =
    "Input the letters you want to practice, then press Enter";

// Goes through uint8_t because a signed char would turn codes above 127 negative.
int16_t codeOf(char c) { return static_cast<int16_t>(static_cast<uint8_t>(c)); }
}  // namespace

void letterPractice::showTitle() { drawTitle(kTitle); }

int16_t letterPractice::nextSample() {
  letters.clear();
  clearLine(sampleX, sampleY);
  gotoXY(sampleX, sampleY);
  setColor(color::lightGreen);
  // For a screen reader the keys stay unlit: a change on every key.
  const bool light = !console::screenReader();
  int16_t key = 0;
  do {
    readKey(key);
    if (key >= keycode::space) {
      speech::say(speech::nameOfCode(static_cast<uint8_t>(key)), speech::Cut::yes);
      putChar(static_cast<uint8_t>(key));
      if (light) {
        board.lightKey(key);
        palms.showFinger(key);
      }
      letters.push_back(static_cast<char>(key));
    } else if (key == keycode::backspace) {
      if (!letters.empty()) {
        putText(kRubOut);
        // Copied before the pop, since the search for another copy and the dimming below still
        // need it.
        const char last = letters.back();
        speech::say(speech::nameOfCode(static_cast<uint8_t>(last)), speech::Cut::yes);
        letters.pop_back();
        // A character entered twice keeps its key lit until its last copy goes.
        if (light && letters.find(last) == std::string::npos) board.dimKey(codeOf(last));
        if (light && !letters.empty()) palms.showFinger(codeOf(letters.back()));
      }
      if (light && letters.empty()) palms.dropFinger();
    }
  } while (letters.size() < kMaxLetters && key != keycode::esc && key != keycode::enter);

  titleSaid = false;
  clearLine(sampleX, sampleY);
  for (char c : letters) board.dimKey(codeOf(c));
  palms.dropFinger();
  if (key == keycode::esc) return 0;

  // Nearly a full row of the characters, each repetition followed by a space.
  const std::string unit = letters + ' ';
  const size_t repetitions = kSampleLimit / unit.size();
  sample.clear();
  for (size_t i = 0; i < repetitions; ++i) sample += unit;
  sample.pop_back();
  return 1;
}

void letterPractice::run() {
  showTitle();
  board.drawKeys();
  palms.drawFingers();
  setColor(color::white);
  showAt(30, static_cast<int16_t>(promptY + 1), kExitHint, 22);
  bool first = true;
  for (;;) {
    setColor(color::lightMagenta);
    showAt(promptX, promptY, kInstruction, static_cast<int16_t>(79 - promptX));
    // The first time the instruction waits for the title to be spoken; later it cuts off whatever
    // is being said.
    speech::say(kInstruction, first ? speech::Cut::no : speech::Cut::yes);
    if (first) speech::say(kExitHint);
    first = false;
    const int16_t ready = nextSample();
    clearLine(promptX, promptY);
    if (ready == 0) return;
    setColor(color::lightGrey);
    showSample();
    int16_t result = lineDone;
    do {
      result = practiseLine();
      // practiseLine draws a score only after a completed line, so when a line is left early the
      // score of the one before is wiped here.
      if (result != lineDone) {
        clearLine(scoreX, scoreY);
        clearLine(typeX, typeY);
      }
    } while (result != lineEscaped);
  }
}
