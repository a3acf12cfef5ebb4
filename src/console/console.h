#pragma once
// The text console every screen of the tutor is drawn on: one screen model
// and the platform it is shown on. Drawing only changes the model; the
// platform is shown the model at each wait (key read, key test, delay), so
// the person always sees the screen as it stands while the program waits.

#include <cstdint>
#include <string>
#include <string_view>

#include "console/platform.h"
#include "console/screen.h"

namespace console {

Screen& screen();

// The platform in use; attach() makes one current (not owned), detach() ends it.
Platform& platform();
void attach(Platform& p);
void detach();
bool attached();

// Unwinds to the program entry, which ends with this status and writes the
// message to standard error once the terminal is restored.
[[noreturn]] void exitProgram(int status, std::string message = {});

// --quiet: no start-of-timing beep or bell and no demonstration ticks; the
// waits they take stay as they are, so nothing else changes.
void setQuiet(bool quiet);
bool quiet();

// --screen-reader: for a person whose own screen reader follows the screen:
// no key or finger lit on every key (which a reader would announce as
// changes), the cursor where the next character goes, scores as one plain
// line.
void setScreenReader(bool on);
bool screenReader();

}  // namespace console

// Screen operations, in the vocabulary of the screens.
void clearScreen();
void gotoXY(int x, int y);
int cursorX();
int cursorY();
void setColor(int c);
void setBackground(int b);
void setAttribute(uint8_t a);
uint8_t currentAttribute();
// Writes one code of the tutor's character set (console/charset.h).
void putChar(uint8_t code);
// Writes one of the system's own glyphs by its code page 437 code (the
// frame, the finger bars), whatever the character set holds.
void putGlyph(uint8_t cp437Code);
// Writes one character by its code point (a legend of a layout beyond code
// page 437).
void putCodePoint(char32_t codePoint);
void putText(std::string_view text);

// The plain key read: one code, blocking, no echo (0 starts an extended key).
int getKey();
// As getKey, but only until the clock (clockNow, in milliseconds by
// millisOf) reads deadlineMs: Platform::kNoKey then.
int getKeyUntil(int64_t deadlineMs);
// As getKeyUntil, and also Platform::kReady as soon as `fd` can be read.
int getKeyOrReady(int fd, int64_t deadlineMs);
// Whether a key is waiting; consumes nothing.
bool keyWaiting();
// Shows the screen as it stands without waiting, before work that takes a
// moment (the statistics of a line), so that the person sees their last key.
void showNow();
void soundOn(unsigned hz);
void soundOff();
void delayMs(unsigned ms);
ClockReading clockNow();
int64_t calendarSeconds();
void seedRandom(unsigned seed);
int randomNumber();
