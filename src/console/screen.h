#pragma once
// The 80 x 25 text screen as a plain value: cells of (Unicode code point,
// attribute), the cursor and the current attribute. Every backend shows this
// one model; it does no input or output of its own. The system's own texts
// and glyphs (the frame, the finger bars) are written as code page 437 codes
// and held as the code points of their glyphs.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/checked.h"
#include "console/colors.h"

// The attribute byte of a foreground colour (0..15, plus color::blink) on a
// background (0..7): blink * 128 + background * 16 + foreground.
constexpr uint8_t attributeOf(int foreground, int background) {
  return static_cast<uint8_t>((foreground & 0x8F) | ((background & 0x07) << 4));
}

// Light grey on black: the console's attribute before anything is set.
inline constexpr uint8_t kPlainAttribute = attributeOf(color::lightGrey, color::black);

struct Cell {
  char32_t ch = U' ';
  uint8_t attr = kPlainAttribute;
  // Always zero, in place of padding: equal cells are equal byte for byte,
  // so that a backend compares a row with one memcmp.
  std::array<uint8_t, 3> unused{};
  // Field by field (the zeros need no look): a frame compares every cell of
  // a changed row, and the array's own comparison is a call to memcmp.
  bool operator==(const Cell& other) const { return ch == other.ch && attr == other.attr; }
};

class Screen {
 public:
  static constexpr int kWidth = 80;
  static constexpr int kHeight = 25;

  // Fills every cell with a blank in the current attribute; cursor to (1, 1).
  void clear();
  // Cursor position, 1-based. Positions outside the screen are brought onto it.
  void gotoXY(int x, int y);
  int cursorX() const { return x_; }
  int cursorY() const { return y_; }

  // Replaces foreground and blink (c: 0..15, plus 128 to blink); keeps the background.
  void setColor(int c);
  // Replaces the background (0..7); keeps foreground and blink.
  void setBackground(int b);
  // Replaces the whole attribute byte.
  void setAttribute(uint8_t a) { attr_ = a; }
  uint8_t attribute() const { return attr_; }

  // Writes one code at the cursor by the screen rules: 7 rings the bell
  // (returns true, writes nothing), 8 moves left (not past column 1), 10 moves
  // down, 13 to column 1; every other code is written as its glyph, the cursor
  // wrapping after column 80 and the screen scrolling after the last cell.
  bool put(uint8_t code);
  // Writes one character by its code point, by the same rules (the control
  // codes below 32 act as put's do; the others are held as their glyphs).
  bool putCodePoint(char32_t codePoint);
  // Writes each code of a text; returns the number of bells rung.
  int write(std::string_view text);

  const Cell& cell(int x, int y) const { return cells_[index(x, y)]; }
  // For writing the cell: its row counts as changed.
  Cell& cell(int x, int y) {
    touch(y);
    return cells_[index(x, y)];
  }

  // A mark of the last change to row y (1-based), unique in the process:
  // two screens whose row has the same mark hold the same cells there (one
  // is a copy of the other, or neither was written since it was made). A
  // backend compares marks rather than cells to find what a key changed.
  uint64_t rowMark(int y) const { return marks_[static_cast<size_t>(y - 1)]; }
  // Row y of `from`, its cells and its mark.
  void copyRow(const Screen& from, int y);
  // The rows of `from` whose marks differ from this screen's, and its cursor
  // and attribute: this screen is then equal to `from`.
  void takeChanges(const Screen& from);

  // Row y (1-based) as UTF-8 glyphs, 80 of them.
  std::string rowText(int y) const;
  // The whole screen, one line of UTF-8 glyphs per row, trailing blanks cut.
  std::string text() const;

  // The cells, the cursor and the attribute (not the marks).
  bool operator==(const Screen& other) const {
    return cells_ == other.cells_ && x_ == other.x_ && y_ == other.y_ && attr_ == other.attr_;
  }

 private:
  static size_t index(int x, int y) { return checked::narrow<size_t>((y - 1) * kWidth + (x - 1)); }
  void scrollUp();
  void touch(int y);
  void touchAll();

  std::array<Cell, kWidth * kHeight> cells_{};
  std::array<uint64_t, kHeight> marks_{};
  int x_ = 1;
  int y_ = 1;
  uint8_t attr_ = kPlainAttribute;
};
