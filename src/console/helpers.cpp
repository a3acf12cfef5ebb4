/*
 * Builds the drawing, key reading, line editing and beeps that screens share out of the console's
 * primitive calls. Drawing goes to the screen model at the cursor, and steps that must leave the
 * caller's cursor alone hold a CursorGuard while they work. The readers take both codes of an
 * extended key together, so its second code is not mistaken for a character. The two editors echo
 * and speak each character they accept or rub out.
 */
#include "console/helpers.h"

#include <array>
#include <charconv>

#include "console/colors.h"
#include "console/console.h"
#include "console/screen.h"
#include "console/speech.h"
#include "console/spoken.h"

namespace {
// The attribute markWrong found in force.
uint8_t savedAttribute = kPlainAttribute;

// Black on light grey: reverse video on the usual light grey text.
constexpr uint8_t kWrongAttribute = attributeOf(color::black, color::lightGrey);
constexpr uint16_t kTimingBeepHz = 500;
constexpr uint16_t kTimingBeepMs = 50;
}  // namespace

CursorGuard::CursorGuard(Keep keep)
    : keep_(keep), x_(cursorX()), y_(cursorY()), attribute_(currentAttribute()) {}

CursorGuard::~CursorGuard() {
  // Each bit of keep_ is tested on its own, so cursorAndAttribute (3 = 1 | 2) restores both. With
  // the default, a colour set while the guard lives stays in force.
  if ((keep_ & attribute) != 0) setAttribute(attribute_);
  if ((keep_ & cursor) != 0) gotoXY(x_, y_);
}

void clearLine(int16_t x, int16_t y) {
  gotoXY(x, y);
  // Stopping before column 80 keeps the cursor on this row: a character written there wraps, and
  // on row 25 it would scroll the whole screen.
  for (int i = x; i < 80; ++i) putChar(' ');
}

void markWrong(uint8_t ch) {
  savedAttribute = currentAttribute();
  setAttribute(kWrongAttribute);
  putChar(ch);
  setAttribute(savedAttribute);
}

void showAt(int16_t x, int16_t y, std::string_view text, int16_t w) {
  const CursorGuard keep;
  gotoXY(x, y);
  // Blanking first removes what a longer earlier text left behind: "99" over "100" with w = 3
  // leaves no stray 0. The width governs only the blanking; a text longer than w is written whole.
  for (int i = 0; i < w; ++i) putChar(' ');
  gotoXY(x, y);
  putText(text);
}

void drawBox(int16_t left, int16_t top, int16_t right, int16_t bottom) {
  const CursorGuard keep;
  // Cells between the two corners: left 1 and right 80 give 78. The right edge must lie beyond the
  // left one, because a negative difference would turn into a huge count.
  const unsigned inner = static_cast<uint16_t>(right - left - 1);
  gotoXY(left, top);
  putGlyph(201);
  for (unsigned i = 0; i < inner; ++i) putGlyph(205);
  putGlyph(187);
  for (int row = top + 1; row <= bottom - 1; ++row) {
    gotoXY(right, row);
    putGlyph(186);
  }
  gotoXY(left, bottom);
  putGlyph(200);
  for (unsigned i = 0; i < inner; ++i) putGlyph(205);
  putGlyph(188);
  for (int row = top + 1; row <= bottom - 1; ++row) {
    gotoXY(left, row);
    putGlyph(186);
  }
}

namespace {
template <typename T>
void printDecimal(T n) {
  // Sixteen characters hold the longest values printed here, "-32768" and "4294967295", so the
  // conversion cannot run out of room and its error code is ignored.
  std::array<char, 16> text{};
  auto [end, ec] = std::to_chars(text.data(), text.data() + text.size(), n);
  (void)ec;
  putText(std::string_view(text.data(), static_cast<size_t>(end - text.data())));
}
}  // namespace

void printNumber(int16_t n) { printDecimal(n); }
void printUnsigned(uint32_t n) { printDecimal(n); }

std::string& copyText(std::string& destination, std::string_view source) {
  destination.assign(source);
  return destination;
}

int16_t readKey(int16_t& key) {
  for (;;) {
    key = static_cast<int16_t>(getKey());
    if (key != 0) return key;
    // The second code is read only to be dropped: the loop overwrites it, so the caller never
    // receives 0.
    key = static_cast<int16_t>(getKey());
  }
}

bool readKeyUntil(int16_t& key, int64_t deadlineMs) {
  for (;;) {
    // Kept in a local until it is known to be an ordinary key, so key is untouched on a timeout.
    // The deadline is a clock reading, not a length, so swallowing extended keys does not prolong
    // the wait.
    const int code = getKeyUntil(deadlineMs);
    if (code == Platform::kNoKey) return false;
    // An extended key's second code is there at once: it is taken whole.
    if (code == 0) {
      getKey();
      continue;
    }
    key = static_cast<int16_t>(code);
    return true;
  }
}

int16_t readKey() {
  int16_t key = 0;
  return readKey(key);
}

void waitAnyKey() {
  if (getKey() == 0) getKey();
}

std::string& readLine(std::string& buffer, int16_t m) {
  buffer.clear();
  int code = 0;
  do {
    code = getKey();
    bool extended = false;
    if (code == 0) {
      code = getKey();
      extended = true;
    }
    // Once m characters are held, further ones are neither stored, echoed nor spoken; Backspace,
    // Enter and Esc still work.
    if (!extended && code >= 32 && code <= 126 && static_cast<int>(buffer.size()) < m) {
      putChar(static_cast<uint8_t>(code));
      buffer.push_back(static_cast<char>(code));
      speech::say(speech::nameOfCode(static_cast<uint8_t>(code)), speech::Cut::yes);
    } else if (!extended && code == 8 && !buffer.empty()) {
      putText(kRubOut);
      // Spoken before pop_back, while the erased character is still in the buffer.
      speech::say(speech::nameOfCode(static_cast<uint8_t>(buffer.back())), speech::Cut::yes);
      buffer.pop_back();
    }
    // An extended key's second code can equal 13 or 27 (Alt combinations);
    // only an ordinary Enter or Esc ends the editing.
    if (extended) code = 0;
  } while (code != 13 && code != 27);
  // Esc empties the result only; the echoed characters stay on the screen.
  if (code == 27) buffer.clear();
  return buffer;
}

int16_t readNumber(int16_t& number) {
  std::array<char, 12> digits{};
  int count = 0;
  int16_t key = 0;
  do {
    readKey(key);
    if (key >= '0' && key <= '9') {
      digits[static_cast<size_t>(count++)] = static_cast<char>(key);
      putChar(static_cast<uint8_t>(key));
      speech::say(speech::nameOfCode(static_cast<uint8_t>(key)), speech::Cut::yes);
    } else if (key == 8 && count > 0) {
      putText(kRubOut);
      --count;
      speech::say(speech::nameOfCode(static_cast<uint8_t>(digits[static_cast<size_t>(count)])),
                  speech::Cut::yes);
    }
  } while (count < 12 && key != 13);
  // Twelve digits do not fit 32 bits; the value modulo 65536 is what counts.
  uint64_t value = 0;
  for (int i = 0; i < count; ++i)
    value = value * 10 + static_cast<uint64_t>(digits[static_cast<size_t>(i)] - '0');
  // Keeps the low 16 bits and reads them as signed: 70000 becomes 4464 and 40000 becomes -25536.
  // Enter with no digits gives 0.
  number = static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF));
  return number;
}

void beep(uint16_t hz, uint16_t ms) {
  if (console::quiet()) {
    delayMs(ms);
    return;
  }
  soundOn(hz);
  delayMs(ms);
  soundOff();
}

void signalTimingStart() {
  // Tested here as well as in beep, which would still wait its 50 ms in quiet mode.
  if (console::quiet()) return;
  if (console::platform().canSound()) {
    beep(kTimingBeepHz, kTimingBeepMs);
  } else {
    // A bell for the start only: the screen shows nothing else that timing began.
    console::platform().bell();
  }
}
