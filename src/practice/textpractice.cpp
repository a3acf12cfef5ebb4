#include <string>
#include <string_view>

#include "base/checked.h"
#include "console/colors.h"
#include "console/console.h"
#include "console/helpers.h"
#include "console/speech.h"
#include "practice/modes.h"
#include "practice/score.h"
#include "practice/speaking.h"

namespace {

constexpr size_t kPageLines = 10;
constexpr int16_t kDefaultLines = 10;

constexpr std::string_view kStatsMode = "text";

constexpr std::string_view kQuestion = "How many lines would you practise?";
constexpr std::string_view kRuler =
    "----+----+----+----+----+----+----+----+----+----+----+----+----+----+----+";
constexpr std::string_view kMoreBefore = "-------- There are more ";
constexpr std::string_view kMoreAfter = " lines to go on ---->>>";
constexpr std::string_view kLeftOut = "...";

// The "more lines" row as it is read: its words, without the dashes and arrows.
std::string moreLinesSaid(int32_t remaining) {
  std::string_view before = kMoreBefore, after = kMoreAfter;
  before.remove_prefix(before.find_first_not_of("- "));
  after.remove_suffix(after.size() - 1 - after.find_last_not_of("-> "));
  return std::string(before) + std::to_string(remaining) + std::string(after);
}

}  // namespace

void textPractice::chooseBlock(int16_t n) {
  const int32_t count = store.lineCount();
  const int32_t r = randomNumber();
  int32_t start = r * count / 32768;
  // Starts near the end move back so that the block is whole; the block
  // ending with the file's last line thus comes up more often.
  if (start + n > count) start = count - n;
  if (start < 0) start = 0;
  block.clear();
  for (int32_t j = 0; j < n && start < count; ++j, ++start)
    block.push_back(&store.line(static_cast<size_t>(start)));
}

void textPractice::nextPage() {
  page.clear();
  while (page.size() < kPageLines && position < block.size()) page.push_back(block[position++]);
}

void textPractice::showPage() {
  for (size_t k = 0; k < page.size(); ++k) {
    const int y = pageY + checked::narrow<int>(k);
    gotoXY(pageX - 2, y);
    setColor(color::lightGrey);
    // One digit per line: the tenth line of a page is numbered 0.
    printNumber(static_cast<int16_t>((k + 1) % 10));
    setColor(color::lightGreen);
    gotoXY(pageX, y);
    putText(*page[k]);
  }
}

void textPractice::showScore() {
  showScoreRow({scoreX, scoreY, true, true}, keys, errors, words, lastSeconds);
}

void textPractice::run() {
  // Normally done by the menu just before; reading happens only after a new
  // source was set, so the empty test below always sees the current file.
  store.loadSamples();
  if (store.lineCount() == 0) {
    reportNoSamples();
    return;
  }

  keys = errors = words = 0;
  position = 0;
  // The run's seconds count once, whether it ends normally or the person
  // leaves the program in the middle of it.
  PracticeTiming timing(watch, lastSeconds, modeSeconds);

  int16_t key = 0;
  int16_t n = askNumber(10, 12, kQuestion);
  // No digits, 0 and numbers that wrapped below zero all mean the usual page.
  if (n < 1) {
    n = kDefaultLines;
  } else if (n > static_cast<int32_t>(store.lineCount())) {
    n = static_cast<int16_t>(store.lineCount());
  }
  chooseBlock(n);
  auto remaining = static_cast<int32_t>(block.size());

  do {
    clearScreen();
    gotoXY(3, 1);
    setColor(color::lightMagenta);
    putText(kRuler);
    nextPage();
    if (!page.empty()) {
      showPage();
      gotoXY(26, pageY + 11);
      remaining -= static_cast<int32_t>(page.size());
      if (remaining > 0) {
        setColor(color::lightBlue);
        putText(kMoreBefore);
        setColor(color::lightMagenta);
        printNumber(static_cast<int16_t>(remaining));
        setColor(color::lightBlue);
        putText(kMoreAfter);
      }
      setColor(color::lightMagenta);
      gotoXY(3, pageY + 12);
      putText(kRuler);
      setColor(color::lightGrey);

      // As the page shows it; the first line follows it without a cut.
      if (remaining > 0) speech::say(moreLinesSaid(remaining), speech::Cut::yes);
      for (size_t k = 0; k < page.size() && key != keycode::esc; ++k) {
        const std::string& line = *page[k];
        const size_t len = line.size();
        words += countWords(line);
        gotoXY(typeX, typeY + checked::narrow<int>(k));
        sayLine(line, k == 0 && remaining > 0);
        const TypingStep::Typed typed =
            step.typeLine(line, timing, false, TabKey::ignored, {kStatsMode});
        key = typed.key;
        // Enter on a line not yet started starts the run's timing all the same.
        if (key == keycode::enter) timing.start();
        keys += static_cast<uint32_t>(len);
        // Wrong keys and, after Enter, the positions never typed.
        if (key != keycode::esc) errors += step.missed(len);
        if (key != keycode::enter && key != keycode::esc) {
          sayLineDone();
          waitAnyKey();
        }
        if (key == keycode::enter && typed.position < len) putText(kLeftOut);
      }
    }
    clearScreen();
  } while (!page.empty() && key != keycode::esc);

  timing.stop();
  if (key != keycode::esc) {
    if (keys > 0 && speech::on())
      speech::say(scoreText(keys, errors, words, lastSeconds), speech::Cut::yes);
    showScore();
    waitAnyKey();
  }
}
