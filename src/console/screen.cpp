/*
 * Holds the text screen in memory, applies the cursor, wrapping and scrolling rules to what is
 * written, and gives rows back as text. Changing cells gives their rows new marks from a
 * process-wide counter, while a copied row takes its source's mark, so takeChanges can skip rows
 * that already agree. Cursor and attribute have no mark and are copied each time.
 */
#include "console/screen.h"

#include <algorithm>
#include <atomic>

#include "base/cp437.h"

namespace {
// Marks are handed out in order, never twice (0 is a screen as made).
std::atomic<uint64_t> gLastMark{0};
}  // namespace

void Screen::touch(int y) {
  // fetch_add returns the old value, so the first mark is 1 and 0 stays with unwritten rows.
  // Relaxed order is enough because the number only has to be unique.
  marks_[static_cast<size_t>(y - 1)] = gLastMark.fetch_add(1, std::memory_order_relaxed) + 1;
}

void Screen::touchAll() {
  for (int y = 1; y <= kHeight; ++y) touch(y);
}

void Screen::copyRow(const Screen& from, int y) {
  const auto start = static_cast<std::ptrdiff_t>(index(1, y));
  std::copy_n(from.cells_.begin() + start, kWidth, cells_.begin() + start);
  marks_[static_cast<size_t>(y - 1)] = from.marks_[static_cast<size_t>(y - 1)];
}

void Screen::takeChanges(const Screen& from) {
  for (int y = 1; y <= kHeight; ++y)
    if (marks_[static_cast<size_t>(y - 1)] != from.marks_[static_cast<size_t>(y - 1)])
      copyRow(from, y);
  x_ = from.x_;
  y_ = from.y_;
  attr_ = from.attr_;
}

void Screen::clear() {
  cells_.fill(Cell{' ', attr_});
  touchAll();
  x_ = 1;
  y_ = 1;
}

void Screen::gotoXY(int x, int y) {
  x_ = std::clamp(x, 1, kWidth);
  y_ = std::clamp(y, 1, kHeight);
}

// 0x70 keeps the background, 0x8F takes blink and foreground: attribute 0x17 with colour 14
// becomes 0x1E.
void Screen::setColor(int c) { attr_ = static_cast<uint8_t>((attr_ & 0x70) | (c & 0x8F)); }

void Screen::setBackground(int b) {
  attr_ = static_cast<uint8_t>((attr_ & 0x8F) | ((b & 0x07) << 4));
}

void Screen::scrollUp() {
  // The ranges overlap, but a forward copy to a lower position reads each cell before it is
  // overwritten.
  std::copy(cells_.begin() + kWidth, cells_.end(), cells_.begin());
  std::fill(cells_.end() - kWidth, cells_.end(), Cell{' ', attr_});
  touchAll();
}

bool Screen::put(uint8_t code) {
  // These four go on untranslated so that putCodePoint sees them as controls; the others become
  // their glyphs first.
  if (code == 7 || code == 8 || code == 10 || code == 13) return putCodePoint(code);
  return putCodePoint(cp437::toUnicode(code));
}

bool Screen::putCodePoint(char32_t codePoint) {
  switch (codePoint) {
    case 7:
      return true;
    case 8:
      if (x_ > 1) --x_;
      return false;
    case 10:
      if (y_ < kHeight) {
        ++y_;
      } else {
        scrollUp();
      }
      return false;
    case 13:
      x_ = 1;
      return false;
    default:
      break;
  }
  // Any other control code shows its glyph (0 a blank), as on the PC.
  if (codePoint < 32) codePoint = cp437::toUnicode(static_cast<uint8_t>(codePoint));
  cells_[index(x_, y_)] = Cell{codePoint, attr_};
  touch(y_);
  // After (80, 25) the screen scrolls and the cursor stands at (1, 25), with the character just
  // written now on row 24.
  if (++x_ > kWidth) {
    x_ = 1;
    if (++y_ > kHeight) {
      y_ = kHeight;
      scrollUp();
    }
  }
  return false;
}

int Screen::write(std::string_view text) {
  int bells = 0;
  for (char c : text) bells += put(static_cast<uint8_t>(c)) ? 1 : 0;
  return bells;
}

std::string Screen::rowText(int y) const {
  std::string s;
  for (int x = 1; x <= kWidth; ++x) {
    const char32_t c = cell(x, y).ch;
    // Code 255 (a no-break space) reads as the blank it shows.
    if (c == U'\u00A0') {
      s += ' ';
    } else {
      cp437::appendUtf8(s, c);
    }
  }
  return s;
}

std::string Screen::text() const {
  std::string out;
  for (int y = 1; y <= kHeight; ++y) {
    std::string row = rowText(y);
    // For a blank row the search gives npos, and adding 1 wraps it to 0, so the whole row is
    // erased.
    row.erase(row.find_last_not_of(' ') + 1);
    out += row;
    out += '\n';
  }
  return out;
}
