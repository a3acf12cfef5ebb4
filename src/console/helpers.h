#pragma once
// The small drawing and input operations that every screen is built from.

#include <cstdint>
#include <string>
#include <string_view>

// Key codes the screens act on.
namespace keycode {
inline constexpr int16_t backspace = 8;
inline constexpr int16_t tab = 9;
inline constexpr int16_t enter = 13;
inline constexpr int16_t esc = 27;
inline constexpr int16_t space = 32;
}  // namespace keycode

// Notes the cursor, the attribute or both, and puts them back when a drawing
// step ends, so that the caller's next output lands where it expected and in
// its own colours (the keyboard, the finger bars, frames and fields).
class CursorGuard {
 public:
  enum Keep { cursor = 1, attribute = 2, cursorAndAttribute = 3 };
  explicit CursorGuard(Keep keep = cursor);
  ~CursorGuard();
  CursorGuard(const CursorGuard&) = delete;
  CursorGuard& operator=(const CursorGuard&) = delete;

 private:
  Keep keep_;
  int x_, y_;
  uint8_t attribute_;
};

// Back, blank, back: erases the last echoed character.
inline constexpr std::string_view kRubOut = "\b \b";

// Cursor to (x, y), then 80 - x blanks: columns x..79 blanked, column 80 kept.
void clearLine(int16_t x, int16_t y);
// Writes ch black on light grey (attribute 112), then restores the attribute.
void markWrong(uint8_t ch);
// Blanks w cells from (x, y), writes the text there; the cursor is put back.
void showAt(int16_t x, int16_t y, std::string_view text, int16_t w);
// Double-line frame with these corner cells; the cursor is put back.
void drawBox(int16_t left, int16_t top, int16_t right, int16_t bottom);
// n in decimal at the cursor, "-" when negative, no padding.
void printNumber(int16_t n);
// Unsigned 32-bit counts in decimal at the cursor (scores).
void printUnsigned(uint32_t n);
// Copies the source text into the destination; returns the destination.
std::string& copyText(std::string& destination, std::string_view source);

// Waits for an ordinary key; extended keys are swallowed. The code is stored
// in key and returned.
int16_t readKey(int16_t& key);
// As readKey(key), but only until the clock reads deadlineMs (see
// getKeyUntil): false then, key left as it was.
bool readKeyUntil(int16_t& key, int64_t deadlineMs);
// Waits for any ordinary key and discards it.
int16_t readKey();
// The plain wait for one key press, any key: an extended key is taken whole
// (both its codes), so its second code never reaches the next read as a
// character of its own.
void waitAnyKey();
// Line editor for printable ASCII, at most m characters: Enter accepts, Esc
// gives the empty text.
std::string& readLine(std::string& buffer, int16_t m);
// Editor for up to 12 decimal digits; Enter or the 12th digit ends it. The
// number is kept modulo 65536 as a signed 16-bit value.
int16_t readNumber(int16_t& number);
// Sounds the speaker at hz for ms milliseconds (blocking). With --quiet the
// speaker stays off and only the wait remains, so the pace of whatever
// beeps (the demonstration's ticks) is unchanged.
void beep(uint16_t hz, uint16_t ms);
// The sign that the timing of a line or a run has started: the 500 Hz beep
// of 50 ms where the speaker sounds; where it cannot (a terminal window) the
// terminal's bell, once and without a wait; nothing at all with --quiet.
void signalTimingStart();
