#include "terminal/frame_writer.h"

#include <algorithm>
#include <cstring>

using look::Look;

void TerminalView::setSize(int columns, int lines) {
  cols = std::max(columns, 1);
  rows = std::max(lines, 1);
  originX = fits() ? (cols - Screen::kWidth) / 2 : 0;
  originY = fits() ? (rows - Screen::kHeight) / 2 : 0;
  forget();
}

void TerminalView::forget() {
  valid = false;
  penX = -1;
  penY = -1;
  penKnown = false;
  altCharset = -1;
  cursorShown = -1;
}

namespace framewriter {
namespace {

// An ESC [ ... m sequence: the part between, when it is digits and ';'.
std::string_view sgrParameters(std::string_view seq) {
  if (seq.size() < 4 || seq.substr(0, 2) != "\x1b[" || seq.back() != 'm') return {};
  const std::string_view p = seq.substr(2, seq.size() - 3);
  return p.find_first_not_of("0123456789;") == std::string_view::npos ? p : std::string_view{};
}

// Appends an attribute change, joined with the change just before it (from
// `since` on) into one sequence where both are plain ESC [ ... m.
void appendSgr(std::string& out, size_t since, std::string_view seq) {
  const std::string_view add = sgrParameters(seq);
  const size_t last = out.rfind("\x1b[");
  if (!add.empty() && last != std::string::npos && last >= since &&
      !sgrParameters(std::string_view(out).substr(last)).empty()) {
    out.pop_back();
    out += ';';
    out += add;
    out += 'm';
    return;
  }
  out += seq;
}

// One frame's work: the description, the view it updates and the output.
class Writer {
 public:
  Writer(const TermCaps& caps, TerminalView& view, std::string& out)
      : caps_(caps), v_(view), out_(out) {}

  // Plain attributes and the normal character set, whatever was in force.
  void resetPen() {
    out_ += caps_.sgr0;
    if (!caps_.rmacs.empty() && caps_.sgr0.find(caps_.rmacs) == std::string::npos) {
      out_ += caps_.rmacs;
    }
    v_.altCharset = 0;
    v_.penKnown = true;
    v_.pen = Look{};
  }

  void clearAll() {
    resetPen();
    if (!caps_.clear.empty()) {
      out_ += caps_.clear;
    } else {
      // A terminal that cannot clear is cleared with blanks.
      for (int y = 0; y < v_.rows; ++y) {
        out_ += caps_.cup(0, y);
        out_.append(size_t(v_.cols - (y == v_.rows - 1 ? 1 : 0)), ' ');
      }
    }
    v_.penX = 0;
    v_.penY = 0;
  }

  void cursor(bool visible) {
    if (v_.cursorShown == int{visible}) return;
    out_ += visible ? caps_.cnorm : caps_.civis;
    v_.cursorShown = visible ? 1 : 0;
  }

  void moveTo(int x, int y) {
    if (x == v_.penX && y == v_.penY) return;
    out_ += route(x, y);
    v_.penX = x;
    v_.penY = y;
  }

  // The shortest way from where the cursor is to (x, y): a row move and a
  // column move, or the full address.
  const std::string& route(int x, int y) {
    best_ = caps_.cup(x, y);
    if (v_.penX < 0 || v_.penY < 0) return best_;
    const std::string* sameColumn = column(x, v_.penX);
    const auto consider = [this](const std::string& rowMove, const std::string* columnMove) {
      if (columnMove != nullptr && rowMove.size() + columnMove->size() < best_.size()) {
        best_ = rowMove + *columnMove;
      }
    };
    if (y == v_.penY) {
      consider(std::string(), sameColumn);
      return best_;
    }
    if (const std::string& v = caps_.move(TermCaps::kVpa, y); !v.empty()) consider(v, sameColumn);
    const std::string& relative = y > v_.penY ? caps_.move(TermCaps::kCud, y - v_.penY)
                                              : caps_.move(TermCaps::kCuu, v_.penY - y);
    if (!relative.empty()) consider(relative, sameColumn);
    if (y == v_.penY + 1 && !caps_.cud1.empty()) consider(caps_.cud1, sameColumn);
    return best_;
  }

  // The shortest column move from `from` to x, or nullptr when there is none.
  const std::string* column(int x, int from) {
    static const std::string kNothing;
    if (x == from) return &kNothing;
    const std::string* pick = nullptr;
    const auto consider = [&pick](const std::string& s) {
      if (!s.empty() && (pick == nullptr || s.size() < pick->size())) pick = &s;
    };
    consider(caps_.move(TermCaps::kHpa, x));
    consider(x > from ? caps_.move(TermCaps::kCuf, x - from)
                      : caps_.move(TermCaps::kCub, from - x));
    if (x == 0) consider(caps_.cr);
    if (x < from && from - x <= 4 && !caps_.cub1.empty()) {
      backs_.clear();
      for (int i = x; i < from; ++i) backs_ += caps_.cub1;
      consider(backs_);
    }
    return pick;
  }

  void setPen(const Look& want) {
    const size_t since = out_.size();
    Look& pen = v_.pen;
    if (!v_.penKnown || (pen.bold && !want.bold) || (pen.reverse && !want.reverse)) {
      const int alt = v_.altCharset;
      out_ += caps_.sgr0;
      v_.penKnown = true;
      pen = Look{};
      const bool sgr0EndsAlt =
          caps_.rmacs.empty() || caps_.sgr0.find(caps_.rmacs) != std::string::npos;
      v_.altCharset = sgr0EndsAlt ? 0 : alt;
    }
    if (want.alt && v_.altCharset != 1) {
      out_ += caps_.smacs;
      v_.altCharset = 1;
    } else if (!want.alt && v_.altCharset != 0) {
      out_ += caps_.rmacs;
      v_.altCharset = 0;
    }
    if (want.bold && !pen.bold) appendSgr(out_, since, caps_.bold);
    if (want.reverse && !pen.reverse) appendSgr(out_, since, caps_.reverse);
    if (want.fg >= 0 && want.fg != pen.fg)
      appendSgr(out_, since, caps_.foreground[size_t(want.fg)]);
    if (want.bg >= 0 && want.bg != pen.bg)
      appendSgr(out_, since, caps_.background[size_t(want.bg)]);
    pen.bold = want.bold;
    pen.reverse = want.reverse;
    pen.fg = want.fg;
    pen.bg = want.bg;
  }

  void put(const Look& l, bool utf8) {
    const auto u = static_cast<uint32_t>(l.ch);
    if (u < 0x80 || l.alt || !utf8) {
      out_ += static_cast<char>(u & 0xFF);
    } else if (u < 0x800) {
      out_ += static_cast<char>(0xC0 | (u >> 6));
      out_ += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
      out_ += static_cast<char>(0xE0 | (u >> 12));
      out_ += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out_ += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      out_ += static_cast<char>(0xF0 | (u >> 18));
      out_ += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
      out_ += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out_ += static_cast<char>(0x80 | (u & 0x3F));
    }
  }

  // Whether the cell's look is the pen's, so that it can be written again
  // in passing.
  bool inPen(const Look& g) const {
    return g.ch != 0 && g.bold == v_.pen.bold && g.reverse == v_.pen.reverse && g.fg == v_.pen.fg &&
           g.bg == v_.pen.bg && g.alt == (v_.altCharset == 1);
  }

  const TermCaps& caps_;
  TerminalView& v_;
  std::string& out_;
  std::string best_;
  std::string backs_;
};

// Whether row y of both screens holds the same cells (a row written again
// as it was). Cells have no padding, so one memcmp tells.
bool sameRow(const Screen& a, const Screen& b, int y) {
  static_assert(sizeof(Cell) == sizeof(char32_t) + 4, "a cell is its fields, no padding");
  return std::memcmp(&a.cell(1, y), &b.cell(1, y), sizeof(Cell) * Screen::kWidth) == 0;
}

bool rowBlinks(const look::Looks& looks, const Screen& screen, int y) {
  for (int x = 1; x <= Screen::kWidth; ++x)
    if (looks.blinks(screen.cell(x, y))) return true;
  return false;
}

}  // namespace

void frame(const TermCaps& caps, const look::Looks& looks, TerminalView& view, const Screen& screen,
           bool hidden, std::string& out) {
  Writer w(caps, view, out);
  const bool whole = !view.valid;
  if (whole) {
    out += caps.enacs;
    w.clearAll();
    // What the clear leaves: blanks with no attributes and the terminal's
    // own colours (it clears with plain attributes, so whether it has
    // background colour erase does not matter). Only a screen without
    // colours can use them; every other cell is painted in its own
    // background, so a black screen is black everywhere on any terminal.
    view.cells.assign(size_t{Screen::kWidth} * Screen::kHeight,
                      Look{U' ', false, false, false, -1, -1});
  }
  const bool utf8 = looks.utf8();
  // Without the right margin's grace, writing the bottom right cell scrolls.
  const bool cornerScrolls = caps.autoMargin && !caps.eatNewline;
  const bool halfChanged = hidden != view.hidden;
  for (int y = 1; y <= Screen::kHeight; ++y) {
    // A row as it was, with no cell that looks otherwise in this half of
    // the blink, is passed over whole: by its mark, without reading it, when
    // nothing wrote to it since the last frame.
    const Screen& shown = view.screen;
    const bool same = screen.rowMark(y) == shown.rowMark(y) || sameRow(screen, shown, y);
    if (!whole && same && (!halfChanged || !rowBlinks(looks, screen, y))) {
      if (screen.rowMark(y) != shown.rowMark(y)) view.screen.copyRow(screen, y);
      continue;
    }
    const size_t rowStart = size_t(y - 1) * Screen::kWidth;
    for (int x = 1; x <= Screen::kWidth; ++x) {
      // Most cells are as they were, and look so unless they blink.
      const Cell& c = screen.cell(x, y);
      if (!whole && c == shown.cell(x, y) && (hidden == view.hidden || !looks.blinks(c))) {
        continue;
      }
      const Look want = looks.of(c, hidden);
      Look& has = view.cells[rowStart + size_t(x - 1)];
      if (want == has) continue;
      const int tx = view.originX + x - 1;
      const int ty = view.originY + y - 1;
      if (cornerScrolls && tx == view.cols - 1 && ty == view.rows - 1) {
        if (!caps.rmam.empty() && !caps.smam.empty()) {
          // Wrapping off for the one cell.
          w.moveTo(tx, ty);
          w.setPen(want);
          out += caps.rmam;
          w.put(want, utf8);
          out += caps.smam;
          has = want;
          view.penX = -1;
          view.penY = -1;
          continue;
        }
        const std::string& insert = !caps.ich1.empty() ? caps.ich1 : caps.move(TermCaps::kIch, 1);
        if (!insert.empty() && x > 1) {
          // Written one cell to the left and pushed into the corner by an
          // inserted blank, then the cell on its left written again.
          const Look left = view.cells[rowStart + size_t(x - 2)];
          w.moveTo(tx - 1, ty);
          w.setPen(want);
          w.put(want, utf8);
          out += !caps.cub1.empty() ? caps.cub1 : caps.cup(tx - 1, ty);
          out += insert;
          w.setPen(left);
          w.put(left, utf8);
          has = want;
          view.penX = tx;
          view.penY = ty;
          continue;
        }
        // Nothing can write that cell without scrolling: it stays as it is.
        continue;
      }
      // A short gap of unchanged cells in the pen's colours is cheaper
      // written again than stepped over.
      bool overwrite = false;
      if (ty == view.penY && tx > view.penX && view.penX >= view.originX && tx - view.penX <= 4 &&
          view.penKnown) {
        const size_t mark = out.size();
        overwrite = true;
        for (int gx = view.penX; gx < tx && overwrite; ++gx) {
          const Look& g = view.cells[rowStart + size_t(gx - view.originX)];
          overwrite = w.inPen(g);
          if (overwrite) w.put(g, utf8);
        }
        const size_t gapBytes = out.size() - mark;
        out.resize(mark);
        overwrite = overwrite && gapBytes < w.route(tx, ty).size();
        if (overwrite) {
          for (int gx = view.penX; gx < tx; ++gx) {
            w.put(view.cells[rowStart + size_t(gx - view.originX)], utf8);
          }
          view.penX = tx;
        }
      }
      if (!overwrite) w.moveTo(tx, ty);
      w.setPen(want);
      w.put(want, utf8);
      has = want;
      // At the right margin the cursor waits to wrap, or has wrapped: its
      // place is not sure.
      view.penX = tx + 1 < view.cols ? tx + 1 : -1;
      if (view.penX < 0) view.penY = -1;
    }
    if (!whole) view.screen.copyRow(screen, y);
  }
  w.moveTo(view.originX + screen.cursorX() - 1, view.originY + screen.cursorY() - 1);
  w.cursor(true);
  // Row by row above: a key's frame copies the few rows it changed.
  if (whole) view.screen = screen;
  view.hidden = hidden;
  view.valid = true;
}

void notice(const TermCaps& caps, TerminalView& view, std::string_view text, std::string& out) {
  Writer w(caps, view, out);
  w.clearAll();
  const int width = view.cols;
  // Each paragraph broken into lines that fit, at word boundaries.
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view paragraph = text.substr(start, end - start);
    start = end + 1;
    std::string line;
    size_t at = 0;
    while (at < paragraph.size()) {
      size_t wordEnd = paragraph.find(' ', at);
      if (wordEnd == std::string_view::npos) wordEnd = paragraph.size();
      const std::string_view word = paragraph.substr(at, wordEnd - at);
      at = wordEnd + 1;
      if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > width) {
        lines.push_back(line);
        line.clear();
      }
      if (!line.empty()) line += ' ';
      line += word;
    }
    lines.push_back(line);
  }
  const int top = std::max((view.rows - static_cast<int>(lines.size())) / 2, 0);
  for (size_t i = 0; i < lines.size() && top + int(i) < view.rows; ++i) {
    std::string& line = lines[i];
    // The last cell of the last row is left alone: writing it may scroll.
    const int room = width - (top + int(i) == view.rows - 1 ? 1 : 0);
    if (static_cast<int>(line.size()) > room) line.resize(size_t(std::max(room, 0)));
    if (line.empty()) continue;
    const int x = std::max((width - static_cast<int>(line.size())) / 2, 0);
    w.moveTo(x, top + int(i));
    out += line;
    view.penX = x + int(line.size()) < view.cols ? x + int(line.size()) : -1;
    if (view.penX < 0) view.penY = -1;
  }
  w.cursor(false);
  view.valid = false;
}

void plain(const TermCaps& caps, TerminalView& view, std::string& out) {
  Writer w(caps, view, out);
  w.resetPen();
  view.cursorShown = -1;
  w.cursor(true);
}

}  // namespace framewriter
