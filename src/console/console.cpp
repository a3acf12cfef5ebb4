/*
 * Gives the program plain functions for screen, keys, sound and clock over one shared Screen and
 * one attached Platform. Drawing changes the Screen alone, until showNow(), a delay or a key call
 * presents it. A Platform must be attached before those calls, and before a put that rings the
 * bell.
 */
#include "console/console.h"

#include <cstdlib>
#include <utility>

#include "base/charset.h"
#include "console/speech.h"

namespace console {
namespace {
Screen theScreen;
// Not owned: the attached Platform has to live until detach() or the next attach().
Platform* current = nullptr;
bool isQuiet = false;
bool readerMode = false;
}  // namespace

Screen& screen() { return theScreen; }

Platform& platform() {
  if (current == nullptr) std::abort();
  return *current;
}

void attach(Platform& p) { current = &p; }
void detach() { current = nullptr; }
bool attached() { return current != nullptr; }

void setQuiet(bool q) { isQuiet = q; }
bool quiet() { return isQuiet; }

void setScreenReader(bool on) { readerMode = on; }
bool screenReader() { return readerMode; }

// Throws instead of exiting on the spot, so the objects on the stack are destroyed on the way to
// the catcher.
void exitProgram(int status, std::string message) { throw ProgramExit{status, std::move(message)}; }

}  // namespace console

using console::platform;
using console::screen;

void clearScreen() { screen().clear(); }
void gotoXY(int x, int y) { screen().gotoXY(x, y); }
int cursorX() { return screen().cursorX(); }
int cursorY() { return screen().cursorY(); }
void setColor(int c) { screen().setColor(c); }
void setBackground(int b) { screen().setBackground(b); }
void setAttribute(uint8_t a) { screen().setAttribute(a); }
uint8_t currentAttribute() { return screen().attribute(); }

void putChar(uint8_t code) {
  if (screen().putCodePoint(charset::toCodePoint(code))) platform().bell();
}

// Hands the code to the screen as it is, where putChar maps it to a code point first.
void putGlyph(uint8_t cp437Code) {
  if (screen().put(cp437Code)) platform().bell();
}

void putCodePoint(char32_t codePoint) {
  if (screen().putCodePoint(codePoint)) platform().bell();
}

// Goes byte by byte, so a two-byte UTF-8 letter would come out as two characters.
void putText(std::string_view text) {
  for (char c : text) putChar(static_cast<uint8_t>(c));
}

int getKey() {
  platform().present(screen());
  const int code = platform().readCode();
  speech::keyArrived();
  return code;
}

int getKeyUntil(int64_t deadlineMs) {
  platform().present(screen());
  const int code = platform().readCodeUntil(deadlineMs);
  // A deadline that passes without a key must not be told to speech as one.
  if (code != Platform::kNoKey) speech::keyArrived();
  return code;
}

int getKeyOrReady(int fd, int64_t deadlineMs) {
  platform().present(screen());
  const int code = platform().readCodeOrReady(fd, deadlineMs);
  // Negative codes are not keys; they go back to the caller without speech hearing of them.
  if (code >= 0) speech::keyArrived();
  return code;
}

// Presents as well, so a loop that only polls still shows what it draws.
bool keyWaiting() {
  platform().present(screen());
  return platform().keyWaiting();
}

void showNow() { platform().present(screen()); }

void soundOn(unsigned hz) { platform().soundOn(hz); }
void soundOff() { platform().soundOff(); }

void delayMs(unsigned ms) {
  platform().present(screen());
  platform().delay(ms);
}

ClockReading clockNow() { return platform().clock(); }
int64_t calendarSeconds() { return platform().calendarSeconds(); }
void seedRandom(unsigned seed) { platform().seedRandom(seed); }
int randomNumber() { return platform().random(); }
