// Shows what the terminal backend does with a screen and with keys: a frame,
// text in colours, a blinking cell and a few CP437 glyphs, then the codes of
// the keys typed, until q. With --poll it first counts ticks of 50 ms until
// a key is waiting, as the start-up demonstration does. An interrupt (Ctrl-C,
// SIGTERM, SIGHUP) unwinds it, the terminal is given back, and it ends with
// status 128 + signal.

#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/helpers.h"
#include "terminal/terminal.h"

namespace {

constexpr int kKeysRow = 20;

void drawDemo() {
  setAttribute(0x07);
  clearScreen();
  setColor(11);
  drawBox(1, 1, 80, 24);
  setColor(15);
  showAt(3, 3, "Console check", 0);
  gotoXY(3, 5);
  setColor(4);
  putText("Red");
  gotoXY(10, 5);
  setColor(14);
  putText("Yellow");
  gotoXY(20, 5);
  setAttribute(0x1F);  // white on blue
  putText("Blue");
  setAttribute(0x07);
  gotoXY(3, 7);
  putText("Blinks: ");
  setColor(10 + 128);
  putChar('@');
  setColor(7);
  gotoXY(3, 9);
  putText("Glyphs: ");
  for (const uint8_t code : {uint8_t{178}, uint8_t{156}, uint8_t{130}, uint8_t{219}}) putChar(code);
  gotoXY(3, kKeysRow);
  putText("Keys:");
}

// The codes read so far, the newest last, as many as fit the row.
void showKeys(const std::string& codes) {
  setColor(7);
  clearLine(9, kKeysRow);
  const size_t room = 68;
  gotoXY(9, kKeysRow);
  putText(codes.size() > room ? codes.substr(codes.size() - room) : codes);
}

// Waits for a key without taking it, counting the ticks on the screen.
void pollForKey() {
  int ticks = 0;
  while (!keyWaiting()) {
    delayMs(50);
    ++ticks;
    setColor(7);
    clearLine(3, 11);
    gotoXY(3, 11);
    putText("Ticks: " + std::to_string(ticks));
  }
}

void run(bool poll) {
  drawDemo();
  if (poll) pollForKey();
  std::string codes;
  bool scanCodeNext = false;
  for (;;) {
    const int code = getKey();
    codes += std::to_string(code) + " ";
    showKeys(codes);
    if (!scanCodeNext && code == 'q') return;
    scanCodeNext = !scanCodeNext && code == 0;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool poll = argc > 1 && std::string_view(argv[1]) == "--poll";
  try {
    TerminalPlatform terminal;
    console::attach(terminal);
    run(poll);
    console::detach();
    return 0;
  } catch (const Interrupted& interrupted) {
    console::detach();
    return 128 + interrupted.signal;
  } catch (const std::exception& e) {
    console::detach();
    std::fprintf(stderr, "console_demo: %s\n", e.what());
    return 1;
  }
}
