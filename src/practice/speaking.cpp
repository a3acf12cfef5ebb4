#include "practice/speaking.h"

#include <array>

#include "console/speech.h"
#include "console/spoken.h"
#include "keyboard/keytable.h"
#include "practice/score.h"

namespace {
constexpr int16_t kRightThumb = 5;
constexpr std::array<std::string_view, 10> kFingers = {
    "left thumb",         "left index finger",   "left middle finger", "left ring finger",
    "left little finger", "right thumb",         "right index finger", "right middle finger",
    "right ring finger",  "right little finger",
};
}  // namespace

std::string fingerName(int16_t finger) {
  if (finger < 0 || finger >= static_cast<int16_t>(kFingers.size())) return {};
  return std::string(kFingers[static_cast<size_t>(finger)]);
}

std::string expectedText(int16_t code) {
  std::string text = speech::nameOfCode(static_cast<uint8_t>(code));
  int16_t finger = -1;
  if (code == ' ') {
    finger = kRightThumb;
  } else if (code > ' ') {
    const int e = findEntry(code);
    if (e >= 0) finger = keyFinger[static_cast<size_t>(e / 2)];
  }
  const std::string name = fingerName(finger);
  if (!name.empty()) text += ", " + name;
  return text;
}

std::string scoreText(uint32_t keys, uint32_t errors, uint32_t words, double seconds) {
  const TypingScore score = scoreOf(keys, errors, words, seconds);
  std::string text = std::to_string(score.keysPerMinute) + " keys a minute, " +
                     std::to_string(score.accuracy) + " percent";
  if (score.tooFast()) text += ". " + std::string(kTooFastRemark.substr(1));
  return text;
}

void sayLine(std::string_view line, bool afterTitle) {
  if (!speech::on()) return;
  speech::say(speech::wordsOf(line), afterTitle ? speech::Cut::no : speech::Cut::yes);
}
