/*
 * Counts the bytes a thrifty terminal encoder would need to turn one screen into the next; nothing
 * is sent. bytesFor collects the changed cells, encode prices them in two orders through moveCost,
 * and the cheaper total is returned. The cursor and colours that order ends with carry over to the
 * next call, so screens must be passed in the order they are shown.
 */
#include "lean_encoder.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/cp437.h"

namespace bench {

namespace {

long digits(int n) { return static_cast<long>(std::to_string(n).size()); }

long utf8Length(char32_t u) { return u < 0x80 ? 1 : u < 0x800 ? 2 : u < 0x10000 ? 3 : 4; }

// From column 10 to 8 on one row, CUP costs 6 bytes for a one-digit row, CUB or CHA 4, and two
// backspaces win with 2. A negative s.x means the column is unknown, which leaves only the
// absolute move.
long moveCost(const leanEncoder::State& s, int x, int y) {
  if (x == s.x && y == s.y) return 0;
  long best = 4 + digits(y) + digits(x);  // CUP: ESC [ y ; x H
  if (s.x < 0) return best;
  if (y == s.y) {
    best = std::min(best, 3 + digits(std::abs(x - s.x)));                            // CUF / CUB
    best = std::min(best, 3 + digits(x));                                            // CHA
    if (x < s.x && s.x - x <= 3) best = std::min(best, static_cast<long>(s.x - x));  // backspaces
  } else {
    // CUU / CUD / VPA, or a line feed (no output processing), then the column.
    long vertical = std::min(3 + digits(std::abs(y - s.y)), 3 + digits(y));
    if (y == s.y + 1) vertical = 1;
    long horizontal = 0;
    if (x != s.x) {
      horizontal = std::min(3 + digits(std::abs(x - s.x)), 3 + digits(x));
      if (x < s.x && s.x - x <= 3) horizontal = std::min(horizontal, static_cast<long>(s.x - x));
      if (x == 1) horizontal = 1;  // carriage return
    }
    best = std::min(best, vertical + horizontal);
  }
  return best;
}

struct place {
  int x, y;
};

long encode(const Screen& next, const std::vector<place>& order, leanEncoder::State& s) {
  long bytes = 0;
  for (const place& p : order) {
    const Cell& c = next.cell(p.x, p.y);
    bytes += moveCost(s, p.x, p.y);
    const int fg = c.attr & 15, bg = (c.attr >> 4) & 7, blink = (c.attr >> 7) & 1;
    long params = 0, count = 0;
    if (fg != s.fg) params += 2, ++count;
    if (bg != s.bg) params += 2, ++count;
    if (blink != s.blink) params += blink ? 1 : 2, ++count;
    // New foreground plus blink on gives 3 + 3 + 1 = 7 bytes, as in ESC [ 31;5 m.
    if (count > 0) bytes += 3 + params + (count - 1);  // ESC [ p;p m
    s.fg = fg, s.bg = bg, s.blink = blink;
    bytes += utf8Length(c.ch);
    // After the last column the cursor may be waiting to wrap, so no relative move can start from
    // there.
    s.x = p.x < Screen::kWidth ? p.x + 1 : -1;
    s.y = p.y;
  }
  bytes += moveCost(s, next.cursorX(), next.cursorY());
  s.x = next.cursorX();
  s.y = next.cursorY();
  return bytes;
}

}  // namespace

long leanEncoder::bytesFor(const Screen& next) {
  // The first screen is only the baseline and costs nothing.
  if (!started_) {
    started_ = true;
    shown_ = next;
    state_.x = next.cursorX();
    state_.y = next.cursorY();
    return 0;
  }
  std::vector<place> rows;
  for (int y = 1; y <= Screen::kHeight; ++y) {
    for (int x = 1; x <= Screen::kWidth; ++x) {
      if (next.cell(x, y) != shown_.cell(x, y)) rows.push_back({x, y});
    }
  }
  std::vector<place> columns = rows;
  // Grouping by attribute saves colour changes at the price of more cursor moves.
  std::stable_sort(columns.begin(), columns.end(), [&next](const place& a, const place& b) {
    const int ka = next.cell(a.x, a.y).attr, kb = next.cell(b.x, b.y).attr;
    if (ka != kb) return ka < kb;
    return a.x != b.x ? a.x < b.x : a.y < b.y;
  });
  // Each trial runs on its own copy, so the losing order leaves no trace in state_.
  State byRows = state_, byColumns = state_;
  const long r = encode(next, rows, byRows);
  const long c = encode(next, columns, byColumns);
  state_ = r <= c ? byRows : byColumns;
  shown_ = next;
  return std::min(r, c);
}

}  // namespace bench
