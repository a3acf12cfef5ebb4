// The terminal backend's changes between frames, read back by a small model
// of a terminal: whatever the backend leaves out or reorders to save bytes,
// the terminal must end up showing every frame exactly, in either half of
// the blink.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/cp437.h"
#include "console/screen.h"
#include "console/terminal.h"
#include "console/terminal_look.h"

namespace {

struct Shown {
  char32_t ch = U' ';
  int fg = -1;
  int bg = -1;
  bool bold = false;
  bool reverse = false;
  bool operator==(const Shown&) const = default;
};

std::string describe(const Shown& s) {
  std::string d = "code ";
  d += std::to_string(static_cast<uint32_t>(s.ch));
  d += " fg ";
  d += std::to_string(s.fg);
  d += " bg ";
  d += std::to_string(s.bg);
  if (s.bold) d += " bold";
  if (s.reverse) d += " reverse";
  return d;
}

// The VT100 line-drawing letters that the frames below use, as they show.
char32_t lineDrawing(char c) {
  switch (c) {
    case 'x':
      return U'\u2502';
    case 'q':
      return U'\u2500';
    case 'a':
      return U'\u2592';
    case '}':
      return U'\u00A3';
    default:
      return static_cast<char32_t>(c);
  }
}

// Just the sequences a frame's changes may use: cursor moves, attributes,
// the line-drawing set; anything else fails the test.
class TinyTerminal {
 public:
  TinyTerminal(int cols, int rows) : cols_(cols), rows_(rows), cells_(size_t(cols) * rows) {}

  Shown& at(int col, int row) { return cells_[size_t(row) * cols_ + col]; }
  int x = 0;
  int y = 0;

  void feed(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1b) {
        i = escape(bytes, i + 1);
      } else if (b == '\b') {
        x = x > 0 ? x - 1 : 0;
        ++i;
      } else if (b == '\r') {
        x = 0;
        ++i;
      } else if (b == '\n') {
        y = std::min(y + 1, rows_ - 1);
        ++i;
      } else if (b < 0x20 || b == 0x7f) {
        ADD_FAILURE() << "unexpected control byte " << int{b};
        ++i;
      } else {
        char32_t u = b;
        int more = b >= 0xf0 ? 3 : b >= 0xe0 ? 2 : b >= 0xc0 ? 1 : 0;
        if (more > 0) u = b & (0x3f >> more);
        for (++i; more > 0 && i < bytes.size(); --more, ++i) {
          u = (u << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3f);
        }
        print(lineDrawingOn_ && u < 0x80 ? lineDrawing(static_cast<char>(u)) : u);
      }
    }
  }

 private:
  void print(char32_t u) {
    if (x >= cols_) {  // the wrap waiting at the right margin
      x = 0;
      y = std::min(y + 1, rows_ - 1);
    }
    at(x, y) = {u, pen_.fg, pen_.bg, pen_.bold, pen_.reverse};
    ++x;
  }

  size_t escape(std::string_view b, size_t i) {
    if (i >= b.size()) return i;
    if (b[i] == '(' && i + 1 < b.size()) {
      lineDrawingOn_ = b[i + 1] == '0';
      return i + 2;
    }
    if (b[i] != '[') {
      ADD_FAILURE() << "unexpected escape " << b[i];
      return i + 1;
    }
    ++i;
    const bool priv = i < b.size() && b[i] == '?';
    if (priv) ++i;
    std::vector<int> p;
    int n = -1;
    for (; i < b.size() && ((b[i] >= '0' && b[i] <= '9') || b[i] == ';'); ++i) {
      if (b[i] == ';') {
        p.push_back(n);
        n = -1;
      } else {
        n = (n < 0 ? 0 : n * 10) + (b[i] - '0');
      }
    }
    p.push_back(n);
    if (i >= b.size()) return i;
    const char final = b[i];
    const auto arg = [&p](size_t k, int otherwise) {
      return k < p.size() && p[k] > 0 ? p[k] : otherwise;
    };
    if (priv) {
      if (final != 'h' && final != 'l') ADD_FAILURE() << "unexpected private sequence " << final;
      return i + 1;
    }
    switch (final) {
      case 'H':
        y = arg(0, 1) - 1;
        x = arg(1, 1) - 1;
        break;
      case 'G':
        x = arg(0, 1) - 1;
        break;
      case 'd':
        y = arg(0, 1) - 1;
        break;
      case 'C':
        x = std::min(x + arg(0, 1), cols_ - 1);
        break;
      case 'D':
        x = std::max(std::min(x, cols_ - 1) - arg(0, 1), 0);
        break;
      case 'A':
        y = std::max(y - arg(0, 1), 0);
        break;
      case 'B':
        y = std::min(y + arg(0, 1), rows_ - 1);
        break;
      case 'm':
        sgr(p);
        break;
      default:
        ADD_FAILURE() << "unexpected sequence " << final;
    }
    return i + 1;
  }

  void sgr(const std::vector<int>& p) {
    for (size_t k = 0; k < p.size(); ++k) {
      const int v = p[k] < 0 ? 0 : p[k];
      if (v == 0) {
        pen_ = {};
      } else if (v == 1) {
        pen_.bold = true;
      } else if (v == 7) {
        pen_.reverse = true;
      } else if (v >= 30 && v <= 37) {
        pen_.fg = v - 30;
      } else if (v >= 90 && v <= 97) {
        pen_.fg = v - 90 + 8;
      } else if (v >= 40 && v <= 47) {
        pen_.bg = v - 40;
      } else if (v >= 100 && v <= 107) {
        pen_.bg = v - 100 + 8;
      } else if (v == 39) {
        pen_.fg = -1;
      } else if (v == 49) {
        pen_.bg = -1;
      } else {
        ADD_FAILURE() << "unexpected attribute " << v;
      }
    }
  }

  int cols_;
  int rows_;
  std::vector<Shown> cells_;
  Shown pen_;
  bool lineDrawingOn_ = false;
};

// Standard input and output on an 80 x 25 pseudo-terminal while it lives;
// take() returns what has been written to it since the last call.
class PtyStdio {
 public:
  PtyStdio() {
    winsize ws{};
    ws.ws_col = Screen::kWidth;
    ws.ws_row = Screen::kHeight;
    int slave = -1;
    if (openpty(&master_, &slave, nullptr, nullptr, &ws) != 0) throw std::runtime_error("openpty");
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    savedIn_ = dup(STDIN_FILENO);
    savedOut_ = dup(STDOUT_FILENO);
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    close(slave);
  }
  ~PtyStdio() {
    dup2(savedIn_, STDIN_FILENO);
    dup2(savedOut_, STDOUT_FILENO);
    close(savedIn_);
    close(savedOut_);
    close(master_);
  }
  PtyStdio(const PtyStdio&) = delete;
  PtyStdio& operator=(const PtyStdio&) = delete;

  std::string take() {
    std::string all;
    std::array<char, 65536> buffer{};
    for (;;) {
      const ssize_t n = read(master_, buffer.data(), buffer.size());
      if (n <= 0) return all;
      all.append(buffer.data(), size_t(n));
    }
  }

 private:
  int master_ = -1;
  int savedIn_ = -1;
  int savedOut_ = -1;
};

// The codes the frames are made of, with how each shows under UTF-8 and
// under LANG=C (line drawing where xterm has it, ASCII otherwise).
constexpr std::array<uint8_t, 9> kCodes = {' ', 'a', 'Z', 0xB2, 0xCD, 0xDB, 0x9C, 0x82, 0xFF};
constexpr std::array<char32_t, 9> kAscii = {U' ', U'a',      U'Z', U'\u2592', U'\u2500',
                                            U'#', U'\u00A3', U'e', U' '};

Shown expected(const Cell& c, bool utf8, bool hidden) {
  size_t k = 0;
  while (kCodes[k] != c.ch) ++k;
  Shown s;
  s.ch = utf8 ? cp437::toUnicode(c.ch) : kAscii[k];
  const bool blank = s.ch == U' ' || s.ch == U'\u00A0';
  if ((c.attr & 0x80) != 0 && hidden && !blank) s.ch = U' ';
  s.fg = terminal_look::terminalColour(c.attr & 15);
  s.bg = terminal_look::terminalColour((c.attr >> 4) & 7);
  return s;
}

// Whether the terminal shows the screen, all of its blinking cells in the
// same half; the first cell that differs goes to `why`.
bool showsScreen(TinyTerminal& t, const Screen& s, bool utf8, bool hidden, std::string& why) {
  for (int y = 1; y <= Screen::kHeight; ++y) {
    for (int x = 1; x <= Screen::kWidth; ++x) {
      const Shown want = expected(s.cell(x, y), utf8, hidden);
      const Shown& has = t.at(x - 1, y - 1);
      if (!(has == want)) {
        why = "cell " + std::to_string(x);
        why += ", " + std::to_string(y);
        why += " shows " + describe(has);
        why += ", not " + describe(want);
        return false;
      }
    }
  }
  if (t.x != s.cursorX() - 1 || t.y != s.cursorY() - 1) {
    why = "the cursor is at " + std::to_string(t.x + 1);
    why += ", " + std::to_string(t.y + 1);
    return false;
  }
  return true;
}

class BackendFrames : public ::testing::TestWithParam<const char*> {};

TEST_P(BackendFrames, EveryFrameShowsExactlyThroughBothHalvesOfTheBlink) {
  const bool utf8 = std::string_view(GetParam()) == "C.UTF-8";
  setenv("TERM", "xterm-256color", 1);
  setenv("LANG", GetParam(), 1);
  unsetenv("LC_ALL");
  std::mt19937 rng(7);
  const auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const auto randomCell = [&] {
    uint8_t attr = static_cast<uint8_t>(pick(16) | (pick(8) << 4));
    if (pick(4) == 0) attr |= 0x80;
    return Cell{kCodes[size_t(pick(int(kCodes.size())))], attr};
  };

  Screen screen;
  PtyStdio pty;
  TinyTerminal shown(Screen::kWidth, Screen::kHeight);
  {
    auto terminal = std::make_unique<TerminalPlatform>();
    // Curses draws the blank screen that the backend starts with; the
    // model of the terminal starts from there.
    pty.take();
    for (int y = 1; y <= Screen::kHeight; ++y) {
      for (int x = 1; x <= Screen::kWidth; ++x) {
        shown.at(x - 1, y - 1) = expected(screen.cell(x, y), utf8, false);
      }
    }
    // Frames of a few dozen changes at most: the pseudo-terminal holds
    // each one until it is read.
    for (int frame = 1; frame <= 200; ++frame) {
      // A few cells, a run along a row, the corners that wait to wrap.
      for (int n = pick(30); n > 0; --n) screen.cell(1 + pick(80), 1 + pick(25)) = randomCell();
      if (frame % 5 == 0) {
        const int y = 1 + pick(25);
        const Cell c = randomCell();
        for (int x = 1 + pick(40); x <= 80; x += 1 + pick(3)) screen.cell(x, y) = c;
      }
      if (frame % 7 == 0) screen.cell(80, 1 + pick(25)) = randomCell();
      if (frame % 11 == 0) screen.cell(80, 25) = randomCell();
      screen.gotoXY(1 + pick(80), 1 + pick(25));
      terminal->present(screen);
      // Now and then the blink turns over between frames.
      if (frame % 20 == 0) terminal->delay(260);
      shown.feed(pty.take());
      std::string visible, hidden;
      if (!showsScreen(shown, screen, utf8, false, visible) &&
          !showsScreen(shown, screen, utf8, true, hidden)) {
        FAIL() << "frame " << frame << ": " << visible << " (or, hidden: " << hidden << ")";
      }
    }
    terminal->restore();
  }
  pty.take();
}

std::string localeName(const ::testing::TestParamInfo<const char*>& p) {
  return std::string_view(p.param) == "C" ? "Ascii" : "Utf8";
}

INSTANTIATE_TEST_SUITE_P(Locales, BackendFrames, ::testing::Values("C.UTF-8", "C"), localeName);

}  // namespace
