/*
 * Builds the phrases the practice speaks and hands the line to type and the line-done message to
 * speech. Finger numbers index one table of names, and a number outside it gives an empty name,
 * which expectedText relies on to leave the finger out.
 */
#include "practice/speaking.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "console/phrases.h"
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
  return speech::phrase(kFingers[static_cast<size_t>(finger)]);
}

std::string expectedText(int16_t code) {
  std::string text = speech::nameOfCode(static_cast<uint8_t>(code));
  int16_t finger = -1;
  if (code == ' ') {
    finger = kRightThumb;
  } else if (code > ' ') {
    // Entries come two to a key, so halving the index finds the key's finger: entries 6 and 7 both
    // use keyFinger[3]. A code not found keeps finger at -1 and only its name is said.
    const int e = findEntry(code);
    if (e >= 0) finger = keyFinger[static_cast<size_t>(e / 2)];
  }
  const std::string name = fingerName(finger);
  if (!name.empty()) text += ", " + name;
  return text;
}

// keys must not be 0, since scoreOf divides by it.
std::string scoreText(uint32_t keys, uint32_t errors, uint32_t words, double seconds) {
  const TypingScore score = scoreOf(keys, errors, words, seconds);
  std::string text = speech::phrase("{} keys a minute", std::to_string(score.keysPerMinute)) +
                     ", " + speech::phrase("{} percent", std::to_string(score.accuracy));
  // The remark begins with a space, dropped here because the separator brings its own.
  if (score.tooFast()) text += ". " + std::string(kTooFastRemark.substr(1));
  return text;
}

// "fj fj fj a a" becomes the runs (fj, 3) and (a, 2) and is said as "fj, 3 times, a, a". Only
// neighbouring repeats are merged, so "a b a" stays three runs. An empty or blank line gives an
// empty string.
std::string spokenLine(std::string_view line) {
  // The words of the line as typed, each with the number of times it comes
  // in a row.
  std::vector<std::pair<std::string_view, int>> runs;
  size_t at = 0;
  while (at < line.size()) {
    const size_t start = line.find_first_not_of(' ', at);
    if (start == std::string_view::npos) break;
    // find gives npos for the last word, which min turns into the line's end.
    const size_t end = std::min(line.find(' ', start), line.size());
    const std::string_view word = line.substr(start, end - start);
    if (!runs.empty() && runs.back().first == word) {
      ++runs.back().second;
    } else {
      runs.emplace_back(word, 1);
    }
    at = end;
  }
  std::string said;
  for (const auto& [word, count] : runs) {
    const std::string w = speech::wordsOf(word);
    const auto add = [&said](const std::string& piece) {
      said += (said.empty() ? "" : ", ") + piece;
    };
    if (count >= 3) {
      add(w + ", " + speech::phrase("{} times", std::to_string(count)));
    } else {
      for (int i = 0; i < count; ++i) add(w);
    }
  }
  return said;
}

void sayLine(std::string_view line, bool afterTitle) {
  // Checked first so that the phrase is not built when nothing will be said.
  if (!speech::on()) return;
  speech::say(spokenLine(line), afterTitle ? speech::Cut::no : speech::Cut::yes);
}

void sayLineDone() { speech::say(speech::phrase("line done, press a key")); }
