/*
 * Shows a framed number prompt and the notice for an empty sample file, each also spoken, cutting
 * off earlier speech.
 */
#include "practice/prompts.h"

#include "console/colors.h"
#include "console/console.h"
#include "console/helpers.h"
#include "console/speech.h"

namespace {
// The frame's right edge: room for the twelve digits the editor takes.
constexpr int16_t kAnswerRight = 23;
}  // namespace

// The frame's right edge is fixed, so x must lie well left of it. With y = 10 the frame spans rows
// 11 to 13 and the digits go on row 12.
int16_t askNumber(int16_t x, int16_t y, std::string_view question) {
  setColor(color::lightGreen);
  gotoXY(x, y);
  putText(question);
  speech::say(question, speech::Cut::yes);
  drawBox(x, static_cast<int16_t>(y + 1), kAnswerRight, static_cast<int16_t>(y + 3));
  setColor(color::white);
  gotoXY(x + 1, y + 2);
  int16_t number = 0;
  return readNumber(number);
}

void reportNoSamples() {
  clearScreen();
  setColor(color::yellow);
  gotoXY(4, 10);
  putText("Sorry, the sample file may be empty.");
  speech::say("Sorry, the sample file may be empty.", speech::Cut::yes);
  waitAnyKey();
}
