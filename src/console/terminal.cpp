#include "console/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <exception>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#ifdef __linux__
#include <linux/kd.h>
#endif

#include "console/cp437.h"
#include "console/keydecoder.h"
#include "console/screen.h"
#include "console/terminal_look.h"

// Curses last: its macros would otherwise rename words used above.
#define NCURSES_NOMACROS
#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

namespace {

// Half a blink: the cell shows for this long, then is blank for as long.
constexpr int64_t kBlinkHalfMs = 250;
constexpr std::string_view kTooSmallNotice = "Please make the terminal at least 80 x 25";

// What the signal handlers leave for the waits. A handler only sets these
// and writes a byte to the wake-up pipe, so that a wait in poll() returns.
volatile sig_atomic_t gInterruptSignal = 0;
volatile sig_atomic_t gResized = 0;
volatile sig_atomic_t gSuspendAsked = 0;
volatile sig_atomic_t gContinued = 0;
volatile sig_atomic_t gWakeFd = -1;

void onSignal(int signal) {
  const int savedErrno = errno;
  switch (signal) {
    case SIGWINCH:
      gResized = 1;
      break;
    case SIGTSTP:
      gSuspendAsked = 1;
      break;
    case SIGCONT:
      gContinued = 1;
      break;
    default:
      gInterruptSignal = signal;
      break;
  }
  if (gWakeFd >= 0) {
    const char byte = 1;
    if (write(gWakeFd, &byte, 1) < 0) {
      // A full pipe already holds a wake-up.
    }
  }
  errno = savedErrno;
}

constexpr std::array<int, 6> kSignals = {SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGTSTP, SIGCONT};

int64_t monotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1'000'000;
}

bool localeIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
         (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// A capability of the terminal's description, or nullptr when it has none.
const char* capability(const char* name) {
  char* s = tigetstr(name);
  return s == nullptr || s == reinterpret_cast<char*>(-1) ? nullptr : s;
}

std::string capabilityText(const char* name) {
  const char* s = capability(name);
  return s != nullptr ? s : "";
}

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

// One terminal, one owner: the handlers and curses state are process-wide.
bool gTerminalInUse = false;
std::terminate_handler gPreviousTerminate = nullptr;

// The emergency exit: an exception that nobody catches still gives the
// person a working terminal back.
[[noreturn]] void onTerminate() {
  if (gTerminalInUse && !isendwin()) {
    // The tutor's own writer may have left its colours in force.
    if (const char* plain = capability("sgr0"); plain != nullptr) putp(plain);
    endwin();
  }
  if (gPreviousTerminate != nullptr) gPreviousTerminate();
  std::abort();
}

// The letter that names a line-drawing character in the terminal's
// description (the VT100's own), or 0.
char acsLetter(terminal_look::Special s) {
  using terminal_look::Special;
  switch (s) {
    case Special::VLine:
      return 'x';
    case Special::HLine:
      return 'q';
    case Special::ULCorner:
      return 'l';
    case Special::URCorner:
      return 'k';
    case Special::LLCorner:
      return 'm';
    case Special::LRCorner:
      return 'j';
    case Special::LTee:
      return 't';
    case Special::RTee:
      return 'u';
    case Special::TTee:
      return 'w';
    case Special::BTee:
      return 'v';
    case Special::Plus:
      return 'n';
    case Special::Board:
      return 'a';
    case Special::Block:
      return '0';
    case Special::Bullet:
      return '~';
    case Special::Degree:
      return 'f';
    case Special::PlusMinus:
      return 'g';
    case Special::LessEqual:
      return 'y';
    case Special::GreaterEqual:
      return 'z';
    case Special::Pi:
      return '{';
    case Special::Sterling:
      return '}';
    case Special::Diamond:
      return '`';
    case Special::UpArrow:
      return '-';
    case Special::DownArrow:
      return '.';
    case Special::LeftArrow:
      return ',';
    case Special::RightArrow:
      return '+';
    case Special::None:
      break;
  }
  return 0;
}

}  // namespace

struct TerminalPlatform::Impl {
  // How a CP437 code is written to this terminal.
  struct Glyph {
    wchar_t ch = L' ';
    attr_t attrs = A_NORMAL;
  };
  enum class Colours { None, Eight, Sixteen };

  Impl();
  ~Impl() { restore(); }

  void restore();
  void checkInterrupt();
  void waitOnce(int64_t deadline);
  void readInput();
  void service();
  void suspend();
  void resize();
  void draw(bool full);
  void showNotice();
  void setCursorVisible(bool visible);
  void buildGlyphs();
  short pairFor(int fg, int bg);
  void look(const Cell& c, bool hidden, cchar_t& result);
  bool blinkHidden(int64_t now) const { return ((now - blinkStartMs) / kBlinkHalfMs) % 2 == 1; }
  bool blinksVisibly(const Cell& c) const;

  // What a cell shows on the terminal: a blinking cell in its visible half
  // looks just like the same cell without the blink, so moving a lit finger
  // while it shows costs nothing.
  struct Look {
    wchar_t ch = 0;  // 0: not known
    attr_t attrs = A_NORMAL;
    short fg = -1;
    short bg = -1;
    bool operator==(const Look&) const = default;
  };
  Look lookOf(const Cell& c, bool hidden) const;
  void setUpWriter();
  void drawWithCurses(bool full, bool hidden);
  bool drawChanges(bool hidden);
  void moveTo(int x, int y);
  void setPen(const Look& want);
  void putGlyph(const Look& l);
  void handOverToCurses(bool cursesColours);
  void writeOut();

  SCREEN* term = nullptr;
  bool active = false;
  std::array<int, 2> wake = {-1, -1};
  std::array<struct sigaction, kSignals.size()> previousActions{};
  struct sigaction ourAction {};

  bool utf8 = false;
  KeyDecoder decoder;
  int64_t lastByteMs = 0;
  bool inputGone = false;

  Screen model;
  Screen shown;
  bool shownValid = false;
  bool shownHidden = false;
  bool blinking = false;
  bool tooSmall = false;
  bool noticeShown = false;
  int cursorShown = -1;
  int originX = 0;
  int originY = 0;

  Colours colours = Colours::None;
  std::array<short, 16 * 8> pairs{};
  short nextPair = 1;
  std::array<Glyph, 256> glyphs{};

  bool speaker = false;
  std::mt19937 rng;

  // The tutor's own writer of screen changes, used once a frame stands on
  // the terminal: the fewest bytes for the cells whose look changed, the
  // pen and the cursor kept from frame to frame. Curses still sets the
  // terminal up, draws whole frames and the notice, and gives it back.
  int64_t blinkStartMs = 0;
  bool writer = false;
  bool lastCellScrolls = false;
  std::vector<Look> onTerminal;  // the 80 x 25 cells as written
  std::string out;
  int penX = -1;  // where the terminal's cursor is; -1: not known
  int penY = -1;
  bool penKnown = false;
  Look pen;
  int altCharset = -1;  // 1 on, 0 off, -1 not known
  std::string capSgr0, capBold, capReverse, capAltOn, capAltOff, capCub1, capCr;
  bool wroteSinceCurses = false;
  const char* capCup = nullptr;
  std::unordered_map<int, std::string> cupMemo;
  // Column, row, and the moves right, left, down and up by so many cells.
  enum Move { kHpa, kVpa, kCuf, kCub, kCud, kCuu, kMoves };
  std::array<const char*, kMoves> moveCaps{};
  std::array<std::vector<std::string>, kMoves> moveMemo;
  const std::string& moveBy(Move m, int n);
  const std::string& cup(int x, int y);
  const std::string& route(int x, int y);
  std::array<std::string, 16> capFg, capBg;
  // What a line feed does with the terminal's output settings.
  enum class LineFeed { Unused, Down, DownToStart };
  LineFeed lineFeed = LineFeed::Unused;
  std::string candidate, best;
};

TerminalPlatform::Impl::Impl() {
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    throw std::runtime_error("standard input and output must be a terminal");
  }
  if (gTerminalInUse) throw std::logic_error("the terminal is already in use");

  std::setlocale(LC_ALL, "");
  utf8 = localeIsUtf8();
  decoder = KeyDecoder(utf8 ? KeyDecoder::Charset::Utf8 : KeyDecoder::Charset::Latin1);

  if (pipe(wake.data()) != 0) throw std::runtime_error("cannot set up the terminal's wake-up pipe");
  for (int fd : wake) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  gWakeFd = wake[1];
  gInterruptSignal = 0;
  gResized = 0;
  gSuspendAsked = 0;
  gContinued = 0;

  // Installed before curses starts, so that curses leaves these signals to us.
  ourAction.sa_handler = onSignal;
  sigemptyset(&ourAction.sa_mask);
  ourAction.sa_flags = SA_RESTART;
  for (size_t i = 0; i < kSignals.size(); ++i) {
    sigaction(kSignals[i], &ourAction, &previousActions[i]);
  }

  use_tioctl(TRUE);
  term = newterm(nullptr, stdout, stdin);
  if (term == nullptr) {
    for (size_t i = 0; i < kSignals.size(); ++i)
      sigaction(kSignals[i], &previousActions[i], nullptr);
    gWakeFd = -1;
    for (int fd : wake) close(fd);
    const char* name = std::getenv("TERM");
    throw std::runtime_error(std::string("cannot use the terminal type \"") +
                             (name != nullptr ? name : "") + "\"");
  }
  set_term(term);
  active = true;
  gTerminalInUse = true;
  gPreviousTerminate = std::set_terminate(onTerminate);

  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);
  meta(stdscr, TRUE);
  typeahead(-1);  // never cut a screen update short because keys are waiting
  leaveok(stdscr, FALSE);

  // Every key reaches the tutor as the terminal sends it: no CR/NL
  // translation, no flow control (Ctrl-S, Ctrl-Q), no quit or literal-next
  // characters. Ctrl-C and Ctrl-Z stay signals.
  termios modes{};
  if (tcgetattr(STDIN_FILENO, &modes) == 0) {
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP);
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    modes.c_lflag |= ISIG;
    modes.c_cc[VQUIT] = _POSIX_VDISABLE;
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSADRAIN, &modes);
    def_prog_mode();
  }

  if (has_colors()) {
    start_color();
    if (COLORS >= 16) {
      colours = Colours::Sixteen;
    } else if (COLORS >= 8) {
      colours = Colours::Eight;
    }
  }
  buildGlyphs();
  setUpWriter();

#ifdef KIOCSOUND
  // Only the Linux text console has a speaker to drive; elsewhere this fails.
  speaker = ioctl(STDOUT_FILENO, KIOCSOUND, 0) == 0;
#endif

  // Until curses has once left the screen and come back, it writes to the
  // terminal after every cursor move, a dozen writes to a frame; from then
  // on one frame is one write. Nothing has been drawn yet, so this shows
  // nothing.
  endwin();
  doupdate();
  resize();
}

void TerminalPlatform::Impl::restore() {
  if (!active) return;
  active = false;
#ifdef KIOCSOUND
  if (speaker) ioctl(STDOUT_FILENO, KIOCSOUND, 0);
#endif
  setCursorVisible(true);
  handOverToCurses(false);
  endwin();
  delscreen(term);
  term = nullptr;
  for (size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &previousActions[i], nullptr);
  gWakeFd = -1;
  for (int& fd : wake) {
    close(fd);
    fd = -1;
  }
  std::set_terminate(gPreviousTerminate);
  gTerminalInUse = false;
}

void TerminalPlatform::Impl::buildGlyphs() {
  // The terminal's line-drawing set: pairs of a VT100 letter and the
  // terminal's own character for it.
  std::string acsLetters;
  const std::string acsc = capabilityText("acsc");
  for (size_t i = 0; i + 1 < acsc.size(); i += 2) acsLetters += acsc[i];
  for (int code = 0; code < 256; ++code) {
    Glyph& g = glyphs[code];
    const auto c = static_cast<uint8_t>(code);
    if (utf8) {
      const auto u = static_cast<wchar_t>(code == 0 ? U' ' : cp437::toUnicode(c));
      // A glyph the terminal would show wide (some locales do so with box
      // lines) would shift the rest of the row.
      if (wcwidth(u) == 1) {
        g = {u, A_NORMAL};
        continue;
      }
    }
    const terminal_look::StandIn s = terminal_look::standIn(c);
    g = {static_cast<wchar_t>(s.ascii), A_NORMAL};
    // Only characters the terminal lists are drawn from its set: for the
    // others curses would make a rough ASCII guess, and the stand-in's own
    // letter is better.
    const char letter = acsLetter(s.special);
    if (letter != 0 && acsLetters.find(letter) != std::string::npos) {
      const chtype acs = NCURSES_ACS(letter);
      g = {static_cast<wchar_t>(acs & A_CHARTEXT), A_ALTCHARSET};
    }
  }
}

short TerminalPlatform::Impl::pairFor(int fg, int bg) {
  short& p = pairs[fg * 8 + bg];
  if (p == 0) {
    // Pairs are set up as they are first needed: an 8-colour terminal has
    // room for 63, one short of all 64 combinations, while the screens use a
    // few dozen at most. Past the limit the terminal's own colours show.
    if (nextPair < COLOR_PAIRS &&
        init_pair(nextPair, static_cast<short>(fg), static_cast<short>(bg)) == OK) {
      p = nextPair++;
    } else {
      p = -1;
    }
  }
  return p < 0 ? 0 : p;
}

TerminalPlatform::Impl::Look TerminalPlatform::Impl::lookOf(const Cell& c, bool hidden) const {
  const int fg = c.attr & 15;
  const int bg = (c.attr >> 4) & 7;
  Glyph g = glyphs[c.ch];
  if (hidden && blinksVisibly(c)) g = {L' ', A_NORMAL};
  Look l{g.ch, g.attrs, -1, -1};
  switch (colours) {
    case Colours::Sixteen:
      l.fg = static_cast<short>(terminal_look::terminalColour(fg));
      l.bg = static_cast<short>(terminal_look::terminalColour(bg));
      break;
    case Colours::Eight:
      l.fg = static_cast<short>(terminal_look::terminalColour(fg & 7));
      l.bg = static_cast<short>(terminal_look::terminalColour(bg));
      if ((fg & 8) != 0) l.attrs |= A_BOLD;
      break;
    case Colours::None:
      if ((fg & 8) != 0) l.attrs |= A_BOLD;
      if (bg >= 2) l.attrs |= A_REVERSE;
      break;
  }
  return l;
}

void TerminalPlatform::Impl::look(const Cell& c, bool hidden, cchar_t& result) {
  const Look l = lookOf(c, hidden);
  const short pair = colours == Colours::None ? 0 : pairFor(l.fg, l.bg);
  const wchar_t text[2] = {l.ch, L'\0'};
  setcchar(&result, text, l.attrs, pair, nullptr);
}

// A blank with the blink bit (a screen cleared while a blinking colour was in
// force) looks the same in both halves, so it gives the blinker no work.
bool TerminalPlatform::Impl::blinksVisibly(const Cell& c) const {
  if ((c.attr & 0x80) == 0) return false;
  const wchar_t ch = glyphs[c.ch].ch;
  return ch != L' ' && ch != L'\u00A0';
}

void TerminalPlatform::Impl::setCursorVisible(bool visible) {
  if (cursorShown == static_cast<int>(visible)) return;
  cursorShown = visible ? 1 : 0;
  curs_set(visible ? 1 : 0);
}

void TerminalPlatform::Impl::draw(bool full) {
  if (!active) return;
  if (tooSmall) {
    if (full || !noticeShown) showNotice();
    return;
  }
  const bool hidden = blinkHidden(monotonicMs());
  if (writer && shownValid && !full && drawChanges(hidden)) {
    shown = model;
    shownHidden = hidden;
    setCursorVisible(true);
    return;
  }
  // Curses does not know what the writer has put on the terminal, so with
  // the writer on it always draws the whole frame afresh.
  drawWithCurses(full || writer, hidden);
}

void TerminalPlatform::Impl::drawWithCurses(bool full, bool hidden) {
  handOverToCurses(true);
  full = full || !shownValid;
  if (full) {
    werase(stdscr);
    clearok(curscr, TRUE);
  }
  std::array<cchar_t, Screen::kWidth> row{};
  for (int y = 1; y <= Screen::kHeight; ++y) {
    bool changed = full;
    for (int x = 1; x <= Screen::kWidth && !changed; ++x) {
      const Cell& c = model.cell(x, y);
      changed = c != shown.cell(x, y) || (hidden != shownHidden && blinksVisibly(c));
    }
    if (!changed) continue;
    for (int x = 1; x <= Screen::kWidth; ++x) look(model.cell(x, y), hidden, row[x - 1]);
    mvwadd_wchnstr(stdscr, originY + y - 1, originX, row.data(), Screen::kWidth);
  }
  shown = model;
  shownHidden = hidden;
  shownValid = true;
  setCursorVisible(true);
  wmove(stdscr, originY + model.cursorY() - 1, originX + model.cursorX() - 1);
  wnoutrefresh(stdscr);
  doupdate();
  if (!writer) return;
  onTerminal.resize(size_t{Screen::kWidth} * Screen::kHeight);
  for (int y = 1; y <= Screen::kHeight; ++y) {
    for (int x = 1; x <= Screen::kWidth; ++x) {
      onTerminal[size_t(y - 1) * Screen::kWidth + size_t(x - 1)] = lookOf(model.cell(x, y), hidden);
    }
  }
  penKnown = false;
  altCharset = -1;
  penX = originX + model.cursorX() - 1;
  penY = originY + model.cursorY() - 1;
}

void TerminalPlatform::Impl::setUpWriter() {
  capCup = capability("cup");
  static constexpr std::array<const char*, kMoves> kNames = {"hpa", "vpa", "cuf",
                                                             "cub", "cud", "cuu"};
  for (size_t i = 0; i < kNames.size(); ++i) moveCaps[i] = capability(kNames[i]);
  capSgr0 = capabilityText("sgr0");
  capBold = capabilityText("bold");
  capReverse = capabilityText("rev");
  capAltOn = capabilityText("smacs");
  capAltOff = capabilityText("rmacs");
  capCub1 = capabilityText("cub1");
  capCr = capabilityText("cr");
  termios modes{};
  if (tcgetattr(STDOUT_FILENO, &modes) == 0) {
    const tcflag_t o = modes.c_oflag;
    if ((o & OPOST) == 0) {
      lineFeed = LineFeed::Down;
    } else if ((o & (OCRNL | ONOCR | ONLRET)) != 0) {
      capCr.clear();  // the line discipline would change or drop it
    } else {
      lineFeed = (o & ONLCR) != 0 ? LineFeed::DownToStart : LineFeed::Down;
    }
  }
  const char* setaf = capability("setaf");
  const char* setab = capability("setab");
  const int count = colours == Colours::Sixteen ? 16 : colours == Colours::Eight ? 8 : 0;
  bool colourCaps = count == 0 || (setaf != nullptr && setab != nullptr);
  for (int i = 0; i < count && colourCaps; ++i) {
    const char* f = tiparm(setaf, i);
    capFg[size_t(i)] = f != nullptr ? f : "";
    const char* b = tiparm(setab, i);
    capBg[size_t(i)] = b != nullptr ? b : "";
    colourCaps = !capFg[size_t(i)].empty() && !capBg[size_t(i)].empty();
  }
  bool alternate = false;
  for (const Glyph& g : glyphs) alternate = alternate || (g.attrs & A_ALTCHARSET) != 0;
  writer = capCup != nullptr && !capSgr0.empty() && colourCaps &&
           (!alternate || (!capAltOn.empty() && !capAltOff.empty()));
  // Without the right margin's grace, writing the bottom right cell scrolls.
  lastCellScrolls = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
}

const std::string& TerminalPlatform::Impl::moveBy(Move m, int n) {
  std::vector<std::string>& memo = moveMemo[m];
  if (static_cast<size_t>(n) >= memo.size()) memo.resize(size_t(n) + 1);
  std::string& s = memo[size_t(n)];
  if (s.empty() && moveCaps[m] != nullptr) {
    const char* t = tiparm(moveCaps[m], n);
    if (t != nullptr) s = t;
  }
  return s;
}

const std::string& TerminalPlatform::Impl::cup(int x, int y) {
  std::string& s = cupMemo[y * 4096 + x];
  if (s.empty()) {
    const char* t = tiparm(capCup, y, x);
    if (t != nullptr) s = t;
  }
  return s;
}

// The shortest way from where the cursor is to (x, y), 0-based on the
// terminal: a row move and a column move, or the full address.
const std::string& TerminalPlatform::Impl::route(int x, int y) {
  best = cup(x, y);
  if (penX < 0 || penY < 0) return best;
  // The shortest column move from `from` to x, or nullptr when there is none.
  const auto column = [this, x](int from) -> const std::string* {
    static const std::string kNothing;
    if (x == from) return &kNothing;
    const std::string* pick = nullptr;
    const auto consider = [&pick](const std::string& s) {
      if (!s.empty() && (pick == nullptr || s.size() < pick->size())) pick = &s;
    };
    consider(moveBy(kHpa, x));
    consider(x > from ? moveBy(kCuf, x - from) : moveBy(kCub, from - x));
    if (x == 0) consider(capCr);
    if (x < from && from - x <= 4 && !capCub1.empty()) {
      candidate.clear();
      for (int i = x; i < from; ++i) candidate += capCub1;
      consider(candidate);
    }
    return pick;
  };
  const auto consider = [this](const std::string& rowMove, const std::string* columnMove) {
    if (columnMove != nullptr && rowMove.size() + columnMove->size() < best.size()) {
      best = rowMove + *columnMove;
    }
  };
  const std::string* sameColumn = column(penX);
  if (y == penY) {
    consider(std::string(), sameColumn);
    return best;
  }
  if (const std::string& v = moveBy(kVpa, y); !v.empty()) consider(v, sameColumn);
  if (const std::string& v = y > penY ? moveBy(kCud, y - penY) : moveBy(kCuu, penY - y);
      !v.empty()) {
    consider(v, sameColumn);
  }
  if (y == penY + 1 && lineFeed == LineFeed::Down) consider("\n", sameColumn);
  if (y == penY + 1 && lineFeed == LineFeed::DownToStart) consider("\n", column(0));
  return best;
}

void TerminalPlatform::Impl::moveTo(int x, int y) {
  if (x == penX && y == penY) return;
  out += route(x, y);
  penX = x;
  penY = y;
}

void TerminalPlatform::Impl::setPen(const Look& want) {
  constexpr attr_t kModes = A_BOLD | A_REVERSE;
  const size_t since = out.size();
  if (!penKnown || (pen.attrs & ~want.attrs & kModes) != 0) {
    out += capSgr0;
    penKnown = true;
    pen = Look{};
    if (capAltOff.empty() || capSgr0.find(capAltOff) != std::string::npos) altCharset = 0;
  }
  const bool alternate = (want.attrs & A_ALTCHARSET) != 0;
  if (alternate && altCharset != 1) {
    out += capAltOn;
    altCharset = 1;
  } else if (!alternate && altCharset != 0) {
    out += capAltOff;
    altCharset = 0;
  }
  if ((want.attrs & A_BOLD) != 0 && (pen.attrs & A_BOLD) == 0) appendSgr(out, since, capBold);
  if ((want.attrs & A_REVERSE) != 0 && (pen.attrs & A_REVERSE) == 0) {
    appendSgr(out, since, capReverse);
  }
  if (colours != Colours::None) {
    if (want.fg != pen.fg) appendSgr(out, since, capFg[size_t(want.fg)]);
    if (want.bg != pen.bg) appendSgr(out, since, capBg[size_t(want.bg)]);
  }
  pen.attrs = want.attrs & kModes;
  pen.fg = want.fg;
  pen.bg = want.bg;
}

void TerminalPlatform::Impl::putGlyph(const Look& l) {
  const auto u = static_cast<uint32_t>(l.ch);
  if (u < 0x80 || (l.attrs & A_ALTCHARSET) != 0 || !utf8) {
    out += static_cast<char>(u & 0x7F);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

// Writes the cells whose look has changed; false when this frame needs
// curses (a cell that would scroll the terminal).
bool TerminalPlatform::Impl::drawChanges(bool hidden) {
  out.clear();
  const int cols = getmaxx(stdscr);
  const int rows = getmaxy(stdscr);
  constexpr attr_t kModes = A_BOLD | A_REVERSE;
  for (int y = 1; y <= Screen::kHeight; ++y) {
    const size_t rowStart = size_t(y - 1) * Screen::kWidth;
    for (int x = 1; x <= Screen::kWidth; ++x) {
      // Most cells are as they were, and look so unless they blink.
      const Cell& c = model.cell(x, y);
      if (c == shown.cell(x, y) && (hidden == shownHidden || (c.attr & 0x80) == 0)) continue;
      const Look want = lookOf(c, hidden);
      Look& has = onTerminal[rowStart + size_t(x - 1)];
      if (want == has) continue;
      const int tx = originX + x - 1;
      const int ty = originY + y - 1;
      if (lastCellScrolls && tx == cols - 1 && ty == rows - 1) return false;
      // A short gap of unchanged cells in the pen's colours is cheaper
      // written again than stepped over.
      bool overwrite = false;
      if (ty == penY && tx > penX && penX >= originX && tx - penX <= 4 && penKnown) {
        const size_t mark = out.size();
        overwrite = true;
        for (int gx = penX; gx < tx && overwrite; ++gx) {
          const Look& g = onTerminal[rowStart + size_t(gx - originX)];
          overwrite = g.ch != 0 && (g.attrs & kModes) == pen.attrs && g.fg == pen.fg &&
                      g.bg == pen.bg && ((g.attrs & A_ALTCHARSET) != 0) == (altCharset == 1);
          if (overwrite) putGlyph(g);
        }
        const size_t gapBytes = out.size() - mark;
        out.resize(mark);
        overwrite = overwrite && gapBytes < route(tx, ty).size();
        if (overwrite) {
          for (int gx = penX; gx < tx; ++gx) putGlyph(onTerminal[rowStart + size_t(gx - originX)]);
          penX = tx;
        }
      }
      if (!overwrite) moveTo(tx, ty);
      setPen(want);
      putGlyph(want);
      has = want;
      // At the right margin the cursor waits to wrap: its place is unsure.
      penX = tx + 1 < cols ? tx + 1 : -1;
      if (penX < 0) penY = -1;
    }
  }
  moveTo(originX + model.cursorX() - 1, originY + model.cursorY() - 1);
  if (!out.empty()) {
    writeOut();
    wroteSinceCurses = true;
  }
  return true;
}

// Before curses writes again: the attributes it believes are in force
// (after its frames, plain with white on black), and nothing else assumed.
void TerminalPlatform::Impl::handOverToCurses(bool cursesColours) {
  if (!writer || !wroteSinceCurses) return;
  out.clear();
  if (altCharset != 0) out += capAltOff;
  out += capSgr0;
  if (cursesColours && colours != Colours::None) {
    out += capFg[COLOR_WHITE];
    out += capBg[COLOR_BLACK];
  }
  writeOut();
  wroteSinceCurses = false;
  penKnown = false;
  altCharset = -1;
  penX = -1;
  penY = -1;
}

void TerminalPlatform::Impl::writeOut() {
  size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = write(STDOUT_FILENO, out.data() + done, out.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // the terminal has gone; the input side notices
    }
  }
  out.clear();
}

void TerminalPlatform::Impl::showNotice() {
  handOverToCurses(true);
  werase(stdscr);
  clearok(curscr, TRUE);
  const int width = std::max(getmaxx(stdscr), 1);
  // The notice broken into lines that fit, at word boundaries.
  std::vector<std::string> lines;
  std::string line;
  size_t start = 0;
  while (start < kTooSmallNotice.size()) {
    size_t end = kTooSmallNotice.find(' ', start);
    if (end == std::string_view::npos) end = kTooSmallNotice.size();
    std::string word(kTooSmallNotice.substr(start, end - start));
    start = end + 1;
    if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > width) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  lines.push_back(line);
  const int top = std::max((getmaxy(stdscr) - static_cast<int>(lines.size())) / 2, 0);
  for (size_t i = 0; i < lines.size(); ++i) {
    const int x = std::max((width - static_cast<int>(lines[i].size())) / 2, 0);
    mvwaddnstr(stdscr, top + static_cast<int>(i), x, lines[i].c_str(), width);
  }
  setCursorVisible(false);
  wnoutrefresh(stdscr);
  doupdate();
  noticeShown = true;
  shownValid = false;
}

void TerminalPlatform::Impl::resize() {
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    resize_term(ws.ws_row, ws.ws_col);
  }
  const int rows = getmaxy(stdscr);
  const int cols = getmaxx(stdscr);
  tooSmall = cols < Screen::kWidth || rows < Screen::kHeight;
  noticeShown = false;
  originX = tooSmall ? 0 : (cols - Screen::kWidth) / 2;
  originY = tooSmall ? 0 : (rows - Screen::kHeight) / 2;
  draw(true);
}

void TerminalPlatform::Impl::suspend() {
#ifdef KIOCSOUND
  if (speaker) ioctl(STDOUT_FILENO, KIOCSOUND, 0);
#endif
  handOverToCurses(false);
  endwin();
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(SIGTSTP, &standard, nullptr);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  raise(SIGTSTP);
  // Here again once the shell continues the program.
  sigaction(SIGTSTP, &ourAction, nullptr);
  gContinued = 0;
  cursorShown = -1;
  resize();
}

void TerminalPlatform::Impl::service() {
  if (!active) return;
  if (gSuspendAsked != 0) {
    gSuspendAsked = 0;
    suspend();
  }
  if (gContinued != 0) {
    // Stopped and continued from outside: the shell may have changed the
    // terminal meanwhile.
    gContinued = 0;
    reset_prog_mode();
    cursorShown = -1;
    gResized = 1;
  }
  if (gResized != 0) {
    gResized = 0;
    resize();
  }
}

void TerminalPlatform::Impl::checkInterrupt() {
  if (!active) throw std::logic_error("the terminal has been given back");
  if (gInterruptSignal != 0) {
    const int signal = gInterruptSignal;
    gInterruptSignal = 0;
    throw Interrupted{signal};
  }
  // The terminal has gone away (its window closed) without a hang-up signal.
  if (inputGone) throw Interrupted{SIGHUP};
}

void TerminalPlatform::Impl::readInput() {
  std::array<char, 256> buffer{};
  const ssize_t n = read(STDIN_FILENO, buffer.data(), buffer.size());
  if (n > 0) {
    decoder.feed(std::string_view(buffer.data(), static_cast<size_t>(n)));
    lastByteMs = monotonicMs();
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    inputGone = true;
  }
}

void TerminalPlatform::Impl::waitOnce(int64_t deadline) {
  int64_t now = monotonicMs();
  int64_t until = deadline;
  const auto notLaterThan = [&until](int64_t t) {
    if (until < 0 || t < until) until = t;
  };
  if (decoder.incomplete()) notLaterThan(lastByteMs + KeyDecoder::kSequenceTimeoutMs);
  if (blinking && !tooSmall) {
    notLaterThan(blinkStartMs + ((now - blinkStartMs) / kBlinkHalfMs + 1) * kBlinkHalfMs);
  }
  const int timeout =
      until < 0 ? -1 : static_cast<int>(std::clamp<int64_t>(until - now, 0, INT_MAX));

  std::array<pollfd, 2> fds = {{{inputGone ? -1 : STDIN_FILENO, POLLIN, 0}, {wake[0], POLLIN, 0}}};
  if (poll(fds.data(), fds.size(), timeout) > 0) {
    if (fds[1].revents != 0) {
      std::array<char, 64> drain{};
      while (read(wake[0], drain.data(), drain.size()) > 0) {
      }
    }
    if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) readInput();
  }
  now = monotonicMs();
  if (decoder.incomplete() && now >= lastByteMs + KeyDecoder::kSequenceTimeoutMs) decoder.expire();
  service();
  if (blinking && !tooSmall && blinkHidden(now) != shownHidden) draw(false);
}

TerminalPlatform::TerminalPlatform(TerminalOptions options) : impl_(std::make_unique<Impl>()) {
  // Steady blinking is built into the renderer.
  (void)options;
}

TerminalPlatform::~TerminalPlatform() = default;

void TerminalPlatform::restore() { impl_->restore(); }

int TerminalPlatform::readCode() {
  for (;;) {
    impl_->checkInterrupt();
    // While the screen cannot be shown the keys wait for it.
    if (!impl_->tooSmall && impl_->decoder.hasCode()) return impl_->decoder.takeCode();
    impl_->waitOnce(-1);
  }
}

bool TerminalPlatform::keyWaiting() {
  impl_->checkInterrupt();
  impl_->waitOnce(monotonicMs());
  impl_->checkInterrupt();
  return impl_->decoder.hasCode();
}

void TerminalPlatform::soundOn(unsigned hz) {
#ifdef KIOCSOUND
  // The timer's divisor must fit 16 bits.
  if (impl_->speaker && hz > 0) {
    ioctl(STDOUT_FILENO, KIOCSOUND, 1193180 / std::clamp(hz, 19u, 1193180u));
  }
#else
  (void)hz;
#endif
}

void TerminalPlatform::soundOff() {
#ifdef KIOCSOUND
  if (impl_->speaker) ioctl(STDOUT_FILENO, KIOCSOUND, 0);
#endif
}

bool TerminalPlatform::canSound() { return impl_->speaker; }

void TerminalPlatform::bell() {
  if (impl_->active) beep();
}

void TerminalPlatform::delay(unsigned ms) {
  const int64_t deadline = monotonicMs() + ms;
  for (;;) {
    impl_->checkInterrupt();
    if (monotonicMs() >= deadline) return;
    impl_->waitOnce(deadline);
  }
}

ClockReading TerminalPlatform::clock() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return {static_cast<int32_t>(ts.tv_sec), static_cast<uint16_t>(ts.tv_nsec / 1'000'000)};
}

int64_t TerminalPlatform::calendarSeconds() { return static_cast<int64_t>(time(nullptr)); }

void TerminalPlatform::seedRandom(unsigned seed) { impl_->rng.seed(seed); }

int TerminalPlatform::random() { return static_cast<int>(impl_->rng() >> 17); }

void TerminalPlatform::present(const Screen& screen) {
  if (!impl_->active) return;
  impl_->service();
  impl_->model = screen;
  const bool wasBlinking = impl_->blinking;
  impl_->blinking = false;
  for (int y = 1; y <= Screen::kHeight && !impl_->blinking; ++y) {
    for (int x = 1; x <= Screen::kWidth; ++x) {
      if (impl_->blinksVisibly(screen.cell(x, y))) {
        impl_->blinking = true;
        break;
      }
    }
  }
  // The blinking starts with the cells that blink, so that they show at once.
  if (impl_->blinking && !wasBlinking) impl_->blinkStartMs = monotonicMs();
  impl_->draw(false);
}
