/*
 * Runs a light and a finger through a to z while typing each letter below the printed alphabet,
 * leaving by exception once a waiting key is noticed.
 */
#include "shell/demonstrate.h"

#include "console/colors.h"
#include "console/console.h"
#include "console/helpers.h"
#include "keyboard/keyboard.h"
#include "keyboard/palms.h"

namespace {
constexpr int16_t kBoardX = 3, kBoardY = 12;
constexpr int16_t kLeftX = 2, kRightX = 79, kPalmBottom = 23;
constexpr int kAlphabetX = 2, kAlphabetY = 10, kTypedY = 11;
constexpr int kAlphabetColor = color::lightGreen;
constexpr int kTypedColor = color::white;
constexpr uint16_t kBeepHz = 400, kBeepMs = 20;
// The wait after a letter is this minus its code: 123 ms after a, 98 after z.
constexpr unsigned kWaitBase = 220;

void stopOnKey() {
  if (keyWaiting()) throw vx::keypressed{};
}
}  // namespace

void demonstrate() {
  keyboard board(kBoardX, kBoardY);
  bipalm palms(kLeftX, kPalmBottom, kRightX, kPalmBottom);
  stopOnKey();
  board.drawKeys();
  palms.drawFingers();

  setColor(kAlphabetColor);
  gotoXY(kAlphabetX, kAlphabetY);
  for (char letter = 'a'; letter <= 'z'; ++letter) putChar(static_cast<uint8_t>(letter));

  setColor(kTypedColor);
  gotoXY(kAlphabetX, kTypedY);
  for (int16_t letter = 'a'; letter <= 'z'; ++letter) {
    // Tested here and again before the wait, so a key pressed during the wait is noticed at the
    // next letter. One pressed during the wait after z raises nothing and stays for the caller's
    // next read. The waits add up to 2873 ms.
    stopOnKey();
    board.moveLight(letter);
    palms.showFinger(letter);
    putChar(static_cast<uint8_t>(letter));
    beep(kBeepHz, kBeepMs);
    stopOnKey();
    delayMs(kWaitBase - static_cast<unsigned>(letter));
  }
  board.moveLight(' ');
  palms.dropFinger();
}
