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

// One terminal, one owner: the handlers and curses state are process-wide.
bool gTerminalInUse = false;
std::terminate_handler gPreviousTerminate = nullptr;

// The emergency exit: an exception that nobody catches still gives the
// person a working terminal back.
[[noreturn]] void onTerminate() {
  if (gTerminalInUse && !isendwin()) endwin();
  if (gPreviousTerminate != nullptr) gPreviousTerminate();
  std::abort();
}

chtype specialChar(terminal_look::Special s) {
  using terminal_look::Special;
  switch (s) {
    case Special::VLine:
      return ACS_VLINE;
    case Special::HLine:
      return ACS_HLINE;
    case Special::ULCorner:
      return ACS_ULCORNER;
    case Special::URCorner:
      return ACS_URCORNER;
    case Special::LLCorner:
      return ACS_LLCORNER;
    case Special::LRCorner:
      return ACS_LRCORNER;
    case Special::LTee:
      return ACS_LTEE;
    case Special::RTee:
      return ACS_RTEE;
    case Special::TTee:
      return ACS_TTEE;
    case Special::BTee:
      return ACS_BTEE;
    case Special::Plus:
      return ACS_PLUS;
    case Special::Board:
      return ACS_CKBOARD;
    case Special::Block:
      return ACS_BLOCK;
    case Special::Bullet:
      return ACS_BULLET;
    case Special::Degree:
      return ACS_DEGREE;
    case Special::PlusMinus:
      return ACS_PLMINUS;
    case Special::LessEqual:
      return ACS_LEQUAL;
    case Special::GreaterEqual:
      return ACS_GEQUAL;
    case Special::Pi:
      return ACS_PI;
    case Special::Sterling:
      return ACS_STERLING;
    case Special::Diamond:
      return ACS_DIAMOND;
    case Special::UpArrow:
      return ACS_UARROW;
    case Special::DownArrow:
      return ACS_DARROW;
    case Special::LeftArrow:
      return ACS_LARROW;
    case Special::RightArrow:
      return ACS_RARROW;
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
  void look(const Cell& c, bool hidden, cchar_t& out);
  bool blinkHidden(int64_t now) const { return (now / kBlinkHalfMs) % 2 == 1; }
  bool blinksVisibly(const Cell& c) const;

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

#ifdef KIOCSOUND
  // Only the Linux text console has a speaker to drive; elsewhere this fails.
  speaker = ioctl(STDOUT_FILENO, KIOCSOUND, 0) == 0;
#endif

  resize();
}

void TerminalPlatform::Impl::restore() {
  if (!active) return;
  active = false;
#ifdef KIOCSOUND
  if (speaker) ioctl(STDOUT_FILENO, KIOCSOUND, 0);
#endif
  setCursorVisible(true);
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
    if (s.special != terminal_look::Special::None) {
      const chtype acs = specialChar(s.special);
      // Without the character in the terminal's set, curses offers a rough
      // ASCII guess; the stand-in's own letter is better.
      if ((acs & A_ALTCHARSET) != 0) g = {static_cast<wchar_t>(acs & A_CHARTEXT), A_ALTCHARSET};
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

void TerminalPlatform::Impl::look(const Cell& c, bool hidden, cchar_t& out) {
  const int fg = c.attr & 15;
  const int bg = (c.attr >> 4) & 7;
  Glyph g = glyphs[c.ch];
  if ((c.attr & 0x80) != 0 && hidden) g = {L' ', A_NORMAL};
  attr_t attrs = g.attrs;
  short pair = 0;
  switch (colours) {
    case Colours::Sixteen:
      pair = pairFor(terminal_look::terminalColour(fg), terminal_look::terminalColour(bg));
      break;
    case Colours::Eight:
      pair = pairFor(terminal_look::terminalColour(fg & 7), terminal_look::terminalColour(bg));
      if ((fg & 8) != 0) attrs |= A_BOLD;
      break;
    case Colours::None:
      if ((fg & 8) != 0) attrs |= A_BOLD;
      if (bg >= 2) attrs |= A_REVERSE;
      break;
  }
  const wchar_t text[2] = {g.ch, L'\0'};
  setcchar(&out, text, attrs, pair, nullptr);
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
}

void TerminalPlatform::Impl::showNotice() {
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
  if (blinking && !tooSmall) notLaterThan((now / kBlinkHalfMs + 1) * kBlinkHalfMs);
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

TerminalPlatform::TerminalPlatform() : impl_(std::make_unique<Impl>()) {}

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
  impl_->blinking = false;
  for (int y = 1; y <= Screen::kHeight && !impl_->blinking; ++y) {
    for (int x = 1; x <= Screen::kWidth; ++x) {
      if (impl_->blinksVisibly(screen.cell(x, y))) {
        impl_->blinking = true;
        break;
      }
    }
  }
  impl_->draw(false);
}
