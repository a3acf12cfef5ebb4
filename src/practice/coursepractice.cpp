/*
 * Steps through a stored course one line at a time, with a menu before each line. The run loop
 * brings the saved position into range, then lets the menu move it and copy the chosen line into
 * the shared sample, which is shown and practised until Esc. The position counts from 1 and must
 * stay within the store's line count, because the menu indexes the store with it unchecked.
 */
#include <string_view>

#include "console/colors.h"
#include "console/console.h"
#include "console/helpers.h"
#include "console/speech.h"
#include "practice/modes.h"

namespace {
constexpr std::string_view kTitle = "Course";
constexpr std::string_view kHint = "Press Esc to exit";
constexpr std::string_view kPosition = "The current line: ";
constexpr std::string_view kAsk = "What do you like?";
constexpr std::string_view kChoices1 =
    "Please press 'C' to practise the current, 'L' to do the last one,";
// The leading blank parts the two halves when they are joined for speech; on screen each has its
// own row.
constexpr std::string_view kChoices2 = " 'J' to jump, Space to do the next, Esc to exit.";
constexpr std::string_view kEndOfCourse = "This is end of the coruse.";
constexpr std::string_view kWhichLine = "Which line would you practise?";

void showPosition(int16_t line) {
  clearLine(4, 5);
  setColor(color::green);
  gotoXY(4, 5);
  putText(kPosition);
  printNumber(line);
  speech::say(std::string(kPosition) + std::to_string(line));
}
}  // namespace

void coursePractice::showTitle() { drawTitle(kTitle); }

int16_t coursePractice::nextSample() {
  setColor(color::cyan);
  gotoXY(4, 6);
  putText(kAsk);
  gotoXY(4, 7);
  putText(kChoices1);
  gotoXY(4, 8);
  putText(kChoices2);
  speech::say(std::string(kAsk) + " " + std::string(kChoices1) + std::string(kChoices2));
  int16_t key = 0;
  readKey(key);
  titleSaid = false;
  clearLine(4, 6);
  clearLine(4, 7);
  clearLine(4, 8);
  const int lastLine = store.lineCount();
  switch (key) {
    case keycode::esc:
      // Leaves before a sample is copied, so the position stays on the line last chosen.
      return 0;
    case keycode::space:
      if (courseLine + 1 <= lastLine) {
        ++courseLine;
      } else {
        // The last line is practised again after the message.
        gotoXY(4, 9);
        setColor(color::yellow);
        putText(kEndOfCourse);
        speech::say(kEndOfCourse, speech::Cut::yes);
        readKey();
      }
      break;
    case 'L':
    case 'l':
      if (courseLine - 1 > 0) --courseLine;
      break;
    case 'J':
    case 'j': {
      int16_t target = askNumber(4, 6, kWhichLine);
      // Out-of-range answers go to the nearest end: in a course of 120 lines, 0 gives 1 and 500
      // gives 120.
      if (target < 1) {
        target = 1;
      } else if (target > lastLine) {
        target = static_cast<int16_t>(lastLine);
      }
      courseLine = target;
      // The question stood on row 6 and its frame on rows 7 to 9.
      for (int16_t row = 6; row <= 9; ++row) clearLine(4, row);
      break;
    }
    default:
      // C, and every key without a meaning, keeps the current line.
      break;
  }
  copyText(sample, store.line(static_cast<size_t>(courseLine - 1)));
  return 1;
}

void coursePractice::run() {
  const int lastLine = store.lineCount();
  // Must come before the clamping below, which would turn the position into 0 for an empty store.
  if (lastLine == 0) {
    reportNoSamples();
    return;
  }
  // A position from a missing record, or from a record of a longer course,
  // is brought onto the course before any line is chosen from it.
  if (courseLine < 1) {
    courseLine = 1;
  } else if (courseLine > lastLine) {
    courseLine = static_cast<int16_t>(lastLine);
  }
  drawScreen(kHint, static_cast<int16_t>(promptX + 10));
  showPosition(courseLine);
  while (nextSample() != 0) {
    showPosition(courseLine);
    showSample();
    practiseLine();
    clearLine(sampleX, sampleY);
    clearLine(typeX, typeY);
  }
}
