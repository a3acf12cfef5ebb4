// The frame writer's bytes, read back by a small model of a terminal that
// knows the right margin (am, xenl, as infocmp reads them from the type's
// description, not as the code under test does), the line-drawing set (ESC ( 0, SO/SI
// after ESC ) 0), the colours and attributes: for every terminal type the
// tutor is used on, under UTF-8 and LANG=C, whatever the writer leaves out or
// reorders to save bytes, the terminal must end up showing every frame
// exactly, the cursor where the screen has it, in either half of the blink.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/checked.h"
#include "base/cp437.h"
#include "console/screen.h"
#include "support/temp_folder.h"
#include "terminal/frame_writer.h"
#include "terminal/term_caps.h"
#include "terminal/terminal_look.h"

namespace {

using look::Colours;
using look::Look;

// What one cell of the model shows.
struct Shown {
  char32_t ch = U'?';  // never written
  bool alt = false;
  bool bold = false;
  bool reverse = false;
  int fg = -1;
  int bg = -1;
  bool operator==(const Shown&) const = default;
};

std::string describe(const Shown& s) {
  std::string d = "code " + std::to_string(static_cast<uint32_t>(s.ch));
  d += " fg " + std::to_string(s.fg) + " bg " + std::to_string(s.bg);
  if (s.alt) d += " line-drawing";
  if (s.bold) d += " bold";
  if (s.reverse) d += " reverse";
  return d;
}

// Only the sequences a frame may use; anything else fails the test, padding
// marks that reached the screen among them.
class TinyTerminal {
 public:
  TinyTerminal(int cols, int rows, bool autoMargin, bool eatNewline)
      : cols_(cols),
        rows_(rows),
        am_(autoMargin),
        xenl_(eatNewline),
        cells_(checked::narrow<size_t>(cols * rows)) {}

  Shown& at(int col, int row) { return cells_[checked::narrow<size_t>(row * cols_ + col)]; }
  int x = 0;
  int y = 0;
  bool cursorVisible = true;
  int scrolled = 0;

  void feed(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1b) {
        i = escape(bytes, i + 1);
        continue;
      }
      ++i;
      if (b == '\b') {
        x = std::max(std::min(x, cols_ - 1) - 1, 0);
        pendingWrap_ = false;
      } else if (b == '\r') {
        x = 0;
        pendingWrap_ = false;
      } else if (b == '\n') {
        lineFeed();
      } else if (b == 0x0e) {
        shifted_ = true;
      } else if (b == 0x0f) {
        shifted_ = false;
      } else if (b < 0x20 || b == 0x7f) {
        ADD_FAILURE() << "unexpected control byte " << int{b};
      } else {
        char32_t u = b;
        int more = !utf8 ? 0 : b >= 0xf0 ? 3 : b >= 0xe0 ? 2 : b >= 0xc0 ? 1 : 0;
        if (more > 0) u = b & (0x3f >> more);
        for (; more > 0 && i < bytes.size(); --more, ++i) {
          u = (u << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3f);
        }
        print(u);
      }
    }
  }
  bool utf8 = true;

 private:
  bool lineDrawing() const { return shifted_ ? g1Drawing_ : g0Drawing_; }

  void lineFeed() {
    if (y == rows_ - 1) {
      scroll();
    } else {
      ++y;
    }
    pendingWrap_ = false;
  }

  void scroll() {
    ++scrolled;
    std::rotate(cells_.begin(), cells_.begin() + cols_, cells_.end());
    std::fill(cells_.end() - cols_, cells_.end(), Shown{U' ', false, false, false, -1, -1});
  }

  void print(char32_t u) {
    if (pendingWrap_) {
      x = 0;
      lineFeed();
    }
    at(x, y) = {u, lineDrawing(), pen_.bold, pen_.reverse, pen_.fg, pen_.bg};
    if (x < cols_ - 1) {
      ++x;
    } else if (am_ && wrap_) {
      if (xenl_) {
        pendingWrap_ = true;
      } else {
        x = 0;
        lineFeed();
      }
    }
  }

  void erase(int fromX, int fromY, int toX, int toY) {  // inclusive, row-major
    for (int row = fromY; row <= toY; ++row) {
      for (int col = row == fromY ? fromX : 0; col <= (row == toY ? toX : cols_ - 1); ++col) {
        at(col, row) = {U' ', false, false, false, -1, -1};
      }
    }
  }

  size_t escape(std::string_view b, size_t i) {
    if (i >= b.size()) return i;
    if ((b[i] == '(' || b[i] == ')') && i + 1 < b.size()) {
      (b[i] == '(' ? g0Drawing_ : g1Drawing_) = b[i + 1] == '0';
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
      for (int mode : p) {
        if (mode == 7 && (final == 'h' || final == 'l')) wrap_ = final == 'h';
        if (mode == 25 && (final == 'h' || final == 'l')) cursorVisible = final == 'h';
      }
      if (final != 'h' && final != 'l' && final != 'c')
        ADD_FAILURE() << "unexpected private sequence " << final;
      return i + 1;
    }
    if (final != 'm') pendingWrap_ = false;
    switch (final) {
      case 'H':
        y = std::min(arg(0, 1), rows_) - 1;
        x = std::min(arg(1, 1), cols_) - 1;
        break;
      case 'G':
        x = std::min(arg(0, 1), cols_) - 1;
        break;
      case 'd':
        y = std::min(arg(0, 1), rows_) - 1;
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
      case 'J':
        if (p[0] == 2) {
          erase(0, 0, cols_ - 1, rows_ - 1);
        } else {
          erase(x, y, cols_ - 1, rows_ - 1);
        }
        break;
      case 'K':
        erase(x, y, cols_ - 1, y);
        break;
      case '@': {
        const int count = arg(0, 1);
        for (int col = cols_ - 1; col >= x; --col) {
          at(col, y) =
              col - count >= x ? at(col - count, y) : Shown{U' ', false, false, false, -1, -1};
        }
        break;
      }
      case 'h':
      case 'l':
        break;  // modes of screen's own (cnorm's 34h)
      case 'm':
        sgr(p);
        break;
      default:
        ADD_FAILURE() << "unexpected sequence " << final;
    }
    return i + 1;
  }

  void sgr(const std::vector<int>& p) {
    for (int raw : p) {
      const int v = raw < 0 ? 0 : raw;
      if (v == 0) {
        pen_ = {};
      } else if (v == 1) {
        pen_.bold = true;
      } else if (v == 7) {
        pen_.reverse = true;
      } else if (v == 10) {
        // ansi's primary font: the normal character set.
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
  bool am_;
  bool xenl_;
  std::vector<Shown> cells_;
  Shown pen_;
  bool pendingWrap_ = false;
  bool wrap_ = true;
  bool g0Drawing_ = false;
  bool g1Drawing_ = false;
  bool shifted_ = false;
};

Shown shownFor(const Look& l) { return {l.ch, l.alt, l.bold, l.reverse, l.fg, l.bg}; }

// Whether the model shows the screen as the looks say, the cursor at its
// place; the first difference goes to `why`.
bool showsScreen(TinyTerminal& t, const TerminalView& v, const look::Looks& looks, const Screen& s,
                 bool hidden, std::string& why) {
  for (int y = 1; y <= Screen::kHeight; ++y) {
    for (int x = 1; x <= Screen::kWidth; ++x) {
      const Shown want = shownFor(looks.of(s.cell(x, y), hidden));
      const Shown& has = t.at(v.originX + x - 1, v.originY + y - 1);
      if (!(has == want)) {
        why = "cell " + std::to_string(x) + ", " + std::to_string(y) + " shows " + describe(has) +
              ", not " + describe(want);
        return false;
      }
    }
  }
  if (t.x != v.originX + s.cursorX() - 1 || t.y != v.originY + s.cursorY() - 1) {
    why = "the cursor is at " + std::to_string(t.x + 1) + ", " + std::to_string(t.y + 1);
    return false;
  }
  return true;
}

// The codes the frames are made of: blanks (a space and the no-break
// space), letters, shades, lines, the block, the pound, an accented letter
// and an arrow, so that line drawing, ASCII stand-ins and UTF-8 all show.
// Code page 437 glyphs, and letters it lacks (Cyrillic, Polish, Georgian).
constexpr std::array<uint8_t, 12> kCodes = {' ',  'a',  'Z',  0xB2, 0xB3, 0xC4,
                                            0xCD, 0xDB, 0x9C, 0x82, 0xFF, 0x10};
constexpr std::array<char32_t, 3> kBeyond = {U'ж', U'ą', U'ქ'};

// Two types of our own, for what the system's descriptions lack: colours
// by setf and setb alone (the PC's numbering), and the right margin without
// xenl's grace that rmam can turn off for the last cell.
constexpr const char* kOwnTypes = R"(morvane-setf|colours by setf and setb alone,
	am, xenl,
	colors#8, cols#80, lines#25,
	bold=\E[1m, clear=\E[H\E[2J, cr=\r, cub1=^H, cud1=\n,
	cup=\E[%i%p1%d;%p2%dH, rev=\E[7m, sgr0=\E[0m,
	setb=\E[4%p1%{1}%=%t4%e%p1%{3}%=%t6%e%p1%{4}%=%t1%e%p1%{6}%=%t3%e%p1%d%;m,
	setf=\E[3%p1%{1}%=%t4%e%p1%{3}%=%t6%e%p1%{4}%=%t1%e%p1%{6}%=%t3%e%p1%d%;m,
morvane-am|right margin without its grace that can be turned off,
	am,
	cols#80, lines#25,
	bold=\E[1m, clear=\E[H\E[2J, cr=\r, cub1=^H, cud1=\n,
	cup=\E[%i%p1%d;%p2%dH, rev=\E[7m, sgr0=\E[0m,
	rmam=\E[?7l, smam=\E[?7h,
)";

// Compiles our own types (once) where terminfo looks first; the system's
// types are still found after them.
void installOwnTypes() {
  // Removed when the test program ends.
  static const testsupport::TempFolder own{"terminfo"};
  static const bool done = [] {
    const std::string dir = own.path().string();
    const std::string source = own.file("own.src");
    if (FILE* f = std::fopen(source.c_str(), "w")) {
      std::fputs(kOwnTypes, f);
      std::fclose(f);
    }
    const std::string tic = "tic -o '" + dir + "' '" + source + "' 2>&1";
    EXPECT_EQ(std::system(tic.c_str()), 0) << tic;
    setenv("TERMINFO", dir.c_str(), 1);
    return true;
  }();
  (void)done;
}

// The right margin of a type as its description has it, read by infocmp, so
// that the model does not take its rule from the code under test.
struct Margin {
  bool autoMargin = false, eatNewline = false;
};
Margin marginOf(const std::string& term) {
  Margin m;
  const std::string command = "infocmp -1 '" + term + "' 2>/dev/null";
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) {
    ADD_FAILURE() << "cannot run " << command;
    return m;
  }
  std::string all;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) all.append(buffer, n);
  EXPECT_EQ(pclose(p), 0) << command;
  m.autoMargin = all.find("\n\tam,\n") != std::string::npos;
  m.eatNewline = all.find("\n\txenl,\n") != std::string::npos;
  EXPECT_NE(all.find("\n\tcup="), std::string::npos) << "infocmp gave no description of " << term;
  return m;
}

struct Kind {
  const char* term;
  Colours colours;  // what the tutor makes of its colours
};
// The terminal types the tutor is used on, and the colours each gives.
const Kind kKinds[] = {
    {"xterm-256color", Colours::Sixteen},
    {"xterm", Colours::Eight},
    {"screen", Colours::Eight},
    {"tmux-256color", Colours::Sixteen},
    {"linux", Colours::Eight},
    {"rxvt", Colours::Eight},
    {"ansi", Colours::Eight},
    {"vt100", Colours::None},
    {"vt102", Colours::None},
    {"vt220", Colours::None},
    {"morvane-setf", Colours::Eight},
    {"morvane-am", Colours::None},
};

struct Param {
  Kind kind;
  bool utf8;
};

void PrintTo(const Param& p, std::ostream* os) {
  *os << p.kind.term << (p.utf8 ? " UTF-8" : " LANG=C");
}

Colours coloursOf(const TermCaps& caps) {
  if (caps.colours >= 16) return Colours::Sixteen;
  if (caps.colours >= 8 && !caps.foreground[7].empty()) return Colours::Eight;
  return Colours::None;
}

class FrameWriter : public ::testing::TestWithParam<Param> {
 protected:
  void SetUp() override {
    std::setlocale(LC_ALL, GetParam().utf8 ? "C.UTF-8" : "C");
    installOwnTypes();
    caps_ = TermCaps::load(GetParam().kind.term);
    margin_ = marginOf(GetParam().kind.term);
  }
  void TearDown() override { std::setlocale(LC_ALL, "C"); }

  // Random frames on a terminal of the given size through the writer into
  // the model; every one must show exactly.
  void runFrames(int cols, int rows, bool steady, int frames) {
    const look::Looks looks(GetParam().utf8, caps_.acsc, coloursOf(caps_), steady);
    TinyTerminal shown(cols, rows, margin_.autoMargin, margin_.eatNewline);
    shown.utf8 = GetParam().utf8;
    TerminalView view;
    view.setSize(cols, rows);
    std::mt19937 rng(7);
    const auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const auto randomCell = [&] {
      uint8_t attr = static_cast<uint8_t>(pick(16) | (pick(8) << 4));
      if (pick(4) == 0) attr |= 0x80;
      const int n = pick(int(kCodes.size() + kBeyond.size()));
      if (size_t(n) >= kCodes.size()) return Cell{kBeyond[size_t(n) - kCodes.size()], attr};
      return Cell{cp437::toUnicode(kCodes[size_t(n)]), attr};
    };
    Screen screen;
    std::string bytes;
    bool hidden = false;
    for (int frame = 1; frame <= frames; ++frame) {
      // A few cells, a run along a row, the right margin, the corner.
      for (int n = pick(30); n > 0; --n) screen.cell(1 + pick(80), 1 + pick(25)) = randomCell();
      if (frame % 5 == 0) {
        const int y = 1 + pick(25);
        const Cell c = randomCell();
        for (int x = 1 + pick(40); x <= 80; x += 1 + pick(3)) screen.cell(x, y) = c;
      }
      if (frame % 7 == 0) screen.cell(80, 1 + pick(25)) = randomCell();
      if (frame % 11 == 0) screen.cell(80, 25) = randomCell();
      if (frame % 13 == 0) screen.cell(79, 25) = randomCell();
      screen.gotoXY(1 + pick(80), 1 + pick(25));
      // Now and then the blink turns over, and now and then the terminal
      // is forgotten (a resume after Ctrl-Z) and written whole.
      if (frame % 20 == 0) hidden = !hidden;
      if (frame % 37 == 0) view.forget();
      bytes.clear();
      framewriter::frame(caps_, looks, view, screen, hidden, bytes);
      ASSERT_EQ(bytes.find("$<"), std::string::npos) << "frame " << frame << " holds padding marks";
      shown.feed(bytes);
      std::string why;
      if (!showsScreen(shown, view, looks, screen, hidden, why)) {
        FAIL() << "frame " << frame << ": " << why;
      }
      ASSERT_EQ(shown.scrolled, 0) << "frame " << frame << " scrolled the terminal";
      if (!caps_.cnorm.empty()) {
        ASSERT_TRUE(shown.cursorVisible) << "frame " << frame;
      }
    }
  }

  TermCaps caps_;
  Margin margin_;
};

TEST_P(FrameWriter, EveryFrameShowsExactlyOnAScreenOfItsSize) { runFrames(80, 25, false, 300); }

TEST_P(FrameWriter, EveryFrameShowsExactlyCentredInALargerTerminal) {
  runFrames(83, 28, false, 120);
}

TEST_P(FrameWriter, SteadyBlinkingShowsExactly) { runFrames(80, 25, true, 60); }

TEST_P(FrameWriter, TheColoursAreTheTerminalsOwn) {
  EXPECT_EQ(coloursOf(caps_), GetParam().kind.colours);
}

// Too small a terminal: the notice in lines that fit, the cursor hidden; the
// screen whole again once there is room.
TEST_P(FrameWriter, TheNoticeFitsAndTheScreenComesBack) {
  const look::Looks looks(GetParam().utf8, caps_.acsc, coloursOf(caps_), false);
  TerminalView view;
  view.setSize(28, 10);
  TinyTerminal small(28, 10, margin_.autoMargin, margin_.eatNewline);
  std::string bytes;
  framewriter::notice(
      caps_, view, "Please make the terminal at least 80 x 25\nKeys typed now are ignored.", bytes);
  small.feed(bytes);
  std::vector<std::string> lines;
  int leastAt = -1;
  for (int y = 0; y < 10; ++y) {
    std::string row;
    for (int x = 0; x < 28; ++x) row += static_cast<char>(small.at(x, y).ch);
    ASSERT_EQ(row.find('?'), std::string::npos) << "the notice leaves cells uncleared: " << row;
    if (row.find("least") != std::string::npos) leastAt = int(row.find("least"));
    const size_t first = row.find_first_not_of(' ');
    if (first != std::string::npos)
      lines.push_back(row.substr(first, row.find_last_not_of(' ') + 1 - first));
  }
  const std::vector<std::string> want = {"Please make the terminal at", "least 80 x 25",
                                         "Keys typed now are ignored."};
  EXPECT_EQ(lines, want);
  EXPECT_EQ(leastAt, 7) << "the notice's lines are not centred";
  if (!caps_.civis.empty()) {
    EXPECT_FALSE(small.cursorVisible);
  }
  EXPECT_EQ(small.scrolled, 0);

  Screen screen;
  screen.setAttribute(0x1F);
  screen.clear();
  screen.write("Main Menu");
  view.setSize(80, 25);
  TinyTerminal big(80, 25, margin_.autoMargin, margin_.eatNewline);
  big.utf8 = GetParam().utf8;
  bytes.clear();
  framewriter::frame(caps_, looks, view, screen, false, bytes);
  big.feed(bytes);
  std::string why;
  EXPECT_TRUE(showsScreen(big, view, looks, screen, false, why)) << why;
}

std::vector<Param> allParams() {
  std::vector<Param> all;
  for (const Kind& k : kKinds) {
    all.push_back({k, true});
    all.push_back({k, false});
  }
  return all;
}

std::string paramName(const ::testing::TestParamInfo<Param>& p) {
  std::string name;
  for (const char c : std::string_view(p.param.kind.term))
    name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name + (p.param.utf8 ? "_Utf8" : "_Ascii");
}

INSTANTIATE_TEST_SUITE_P(Terminals, FrameWriter, ::testing::ValuesIn(allParams()), paramName);

// A terminal that the tutor cannot draw on is refused by name, before
// anything is written.
TEST(TerminalTypes, WithoutCursorAddressingOrDescriptionTheTypeIsRefusedByName) {
  for (const char* name : {"dumb", "no-such-terminal-type", "x\x1b]0;title\a"}) {
    SCOPED_TRACE(name);
    try {
      (void)TermCaps::load(name);
      ADD_FAILURE() << "the type was accepted";
    } catch (const UnusableTerminal& e) {
      const std::string what = e.what();
      EXPECT_EQ(what.find('\x1b'), std::string::npos) << what;
      EXPECT_NE(what.find("cursor"), std::string::npos) << what;
    }
  }
  try {
    (void)TermCaps::load("dumb");
  } catch (const UnusableTerminal& e) {
    EXPECT_NE(std::string(e.what()).find("\"dumb\""), std::string::npos) << e.what();
  }
}

// Padding marks are the terminal's, not text: vt100 asks for them in nearly
// every string.
TEST(TerminalTypes, PaddingNeverReachesTheStrings) {
  const TermCaps vt100 = TermCaps::load("vt100");
  for (const std::string* s : {&vt100.sgr0, &vt100.bold, &vt100.reverse, &vt100.clear}) {
    EXPECT_EQ(s->find("$<"), std::string::npos) << *s;
    EXPECT_FALSE(s->empty());
  }
  EXPECT_EQ(vt100.cup(4, 2), "\x1b[3;5H");
}

}  // namespace
