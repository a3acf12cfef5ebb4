#include "terminal/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#ifdef __linux__
#include <linux/kd.h>
#endif

#include "console/screen.h"
#include "terminal/frame_writer.h"
#include "terminal/keydecoder.h"
#include "terminal/signals.h"
#include "terminal/term_caps.h"
#include "terminal/terminal_look.h"

namespace {

// Half a blink: the cell shows for this long, then is blank for as long.
constexpr int64_t kBlinkHalfMs = 250;
// What a terminal too small for the screen shows: the size it needs, the size
// it is and where that is changed (most windows open at 80 x 24).
std::string tooSmallNotice(int cols, int rows) {
  return "Please make the terminal at least " + std::to_string(Screen::kWidth) + " x " +
         std::to_string(Screen::kHeight) + " (it is " + std::to_string(cols) + " x " +
         std::to_string(rows) +
         "): use your terminal's window-size setting\nKeys typed now are ignored.";
}
// How long the last words to a terminal that has stopped reading may wait.
constexpr int64_t kGiveBackMs = 1000;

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

look::Colours coloursOf(const TermCaps& caps) {
  // https://no-color.org: set and not empty, the person wants no colours.
  if (const char* no = std::getenv("NO_COLOR"); no != nullptr && *no != '\0') {
    return look::Colours::None;
  }
  const auto has = [&caps](int n) {
    for (int i = 0; i < n; ++i) {
      if (caps.foreground[size_t(i)].empty() || caps.background[size_t(i)].empty()) return false;
    }
    return true;
  };
  if (caps.colours >= 16 && has(16)) return look::Colours::Sixteen;
  if (caps.colours >= 8 && has(8) && !caps.bold.empty()) return look::Colours::Eight;
  return look::Colours::None;
}

// One terminal, one owner: the handlers and the terminal's modes are the
// process's own. Set while a terminal is taken over: what gives it back.
std::function<void()> gGiveBack;
std::terminate_handler gPreviousTerminate = nullptr;

}  // namespace

struct TerminalPlatform::Impl {
  explicit Impl(TerminalOptions options);
  ~Impl() { restore(); }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  // Set-up: each step that changes something registers what undoes it, and
  // restore() runs those in reverse, once.
  std::vector<std::function<void()>> undo;
  void restore();

  void enterModes();
  void leaveModes();
  void enterScreen();
  void leaveScreen();
  // Sends bytes to the terminal without ever blocking the reaction to a
  // signal: false when they could not all go (a signal came, the terminal
  // is gone, or, when giving the terminal back, it did not read in time).
  bool send(std::string_view bytes, bool givingBack);

  int interruptNow() const;
  void checkInterrupt();
  // Waits for input, a signal, the blink or the deadline (-1: none); also
  // for `extraFd` to be readable (true then), when it is not -1.
  bool waitOnce(int64_t deadline, int extraFd = -1);
  void readInput();
  void dropKeys();
  void service();
  void suspend();
  void resize();
  void draw(bool whole);
  bool blinkHidden(int64_t now) const { return ((now - blinkStartMs) / kBlinkHalfMs) % 2 == 1; }

  TermCaps caps;
  std::optional<look::Looks> looks;
  TerminalView view;
  std::string bytes;
  bool noticeShown = false;

  std::unique_ptr<SignalOwner> signals;
  int out = -1;  // the terminal, written without blocking
  termios inputModes{};
  termios savedInput{};
  termios outputModes{};
  termios savedOutput{};
  bool separateOutput = false;
  bool active = false;

  KeyDecoder decoder;
  int64_t lastByteMs = 0;
  bool inputGone = false;

  Screen model;
  // Which rows of the model hold a cell that blinks.
  std::array<bool, Screen::kHeight> rowBlinks{};
  bool blinking = false;
  int64_t blinkStartMs = 0;

  bool speaker = false;
  int64_t stoppedMs = 0;  // time spent stopped by Ctrl-Z, not practice
  std::mt19937 rng;
  uint64_t wakeUps = 0;
};

namespace {

[[noreturn]] void onTerminate() {
  // An exception that nobody catches still gives the person a working
  // terminal back.
  if (gGiveBack) {
    const std::function<void()> giveBack = gGiveBack;
    giveBack();
  }
  if (gPreviousTerminate != nullptr) gPreviousTerminate();
  std::abort();
}

}  // namespace

TerminalPlatform::Impl::Impl(TerminalOptions options) {
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    throw std::runtime_error("standard input and output must be a terminal");
  }
  if (gGiveBack) throw std::logic_error("the terminal is already in use");

  std::setlocale(LC_ALL, "");
  const bool utf8 = localeIsUtf8();
  decoder = KeyDecoder(utf8 ? KeyDecoder::Charset::Utf8 : KeyDecoder::Charset::Latin1);

  // Read before anything is changed: a terminal the tutor cannot draw on is
  // left as it was, with a word on why.
  const char* type = std::getenv("TERM");
  caps = TermCaps::load(type != nullptr ? type : "");
  looks.emplace(utf8, caps.acsc, coloursOf(caps), options.steadyBlink);

  try {
    // A descriptor of our own for the output, so that it can be made
    // non-blocking without the shell's (and our input's) noticing.
    const char* path = ttyname(STDOUT_FILENO);
    constexpr int kFlags = O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
    out = open(path != nullptr ? path : "/dev/tty", kFlags);
    if (out < 0) {
      throw std::runtime_error(std::string("cannot open the terminal for output: ") +
                               std::strerror(errno));
    }
    undo.emplace_back([this] {
      close(out);
      out = -1;
    });

    signals = std::make_unique<SignalOwner>();
    undo.emplace_back([this] { signals.reset(); });

    struct stat input = {};
    struct stat output = {};
    separateOutput = fstat(STDIN_FILENO, &input) == 0 && fstat(out, &output) == 0 &&
                     input.st_rdev != output.st_rdev;
    if (tcgetattr(STDIN_FILENO, &savedInput) != 0 || tcgetattr(out, &savedOutput) != 0) {
      throw std::runtime_error("cannot read the terminal's settings");
    }
    // Every key reaches the tutor as the terminal sends it: no CR/NL
    // translation, no flow control (Ctrl-S, Ctrl-Q), no quit or
    // literal-next characters. Ctrl-C and Ctrl-Z stay signals. The output
    // goes out untranslated, so that a line feed only moves down.
    inputModes = savedInput;
    inputModes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP);
    inputModes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    // Ctrl-Z keeps the keys typed before it (the kernel would drop them).
    inputModes.c_lflag |= ISIG | NOFLSH;
    inputModes.c_cc[VQUIT] = _POSIX_VDISABLE;
    inputModes.c_cc[VMIN] = 1;
    inputModes.c_cc[VTIME] = 0;
    outputModes = separateOutput ? savedOutput : inputModes;
    outputModes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    if (!separateOutput) inputModes = outputModes;
    enterModes();
    undo.emplace_back([this] { leaveModes(); });

    enterScreen();
    undo.emplace_back([this] { leaveScreen(); });

#ifdef KIOCSOUND
    // Only the Linux text console has a speaker to drive; elsewhere this fails.
    speaker = ioctl(STDOUT_FILENO, KIOCSOUND, 0) == 0;
    if (speaker) undo.emplace_back([] { ioctl(STDOUT_FILENO, KIOCSOUND, 0); });
#endif

    gGiveBack = [this] { restore(); };
    gPreviousTerminate = std::set_terminate(onTerminate);
    undo.emplace_back([] {
      std::set_terminate(gPreviousTerminate);
      gGiveBack = nullptr;
    });
    active = true;
  } catch (...) {
    active = true;
    restore();
    throw;
  }
  resize();
}

void TerminalPlatform::Impl::restore() {
  if (!active) return;
  active = false;
  while (!undo.empty()) {
    std::function<void()> step = std::move(undo.back());
    undo.pop_back();
    step();
  }
}

void TerminalPlatform::Impl::enterModes() {
  tcsetattr(STDIN_FILENO, TCSANOW, &inputModes);
  if (separateOutput) tcsetattr(out, TCSANOW, &outputModes);
}

void TerminalPlatform::Impl::leaveModes() {
  // Keys still waiting (the end of a paste past Exit) are not the shell's.
  // Stopped by Ctrl-Z, the tutor keeps those typed before it, for later.
  if (active) {
    pollfd in{STDIN_FILENO, POLLIN, 0};
    while (!inputGone && poll(&in, 1, 0) > 0 && (in.revents & POLLIN) != 0) readInput();
  }
  tcflush(STDIN_FILENO, TCIFLUSH);
  // Now, not once the output has drained: a terminal that has stopped
  // reading would hold the program here for good.
  tcsetattr(STDIN_FILENO, TCSANOW, &savedInput);
  if (separateOutput) tcsetattr(out, TCSANOW, &savedOutput);
}

void TerminalPlatform::Impl::enterScreen() {
  bytes = caps.smcup;
  bytes += caps.enacs;
  view.forget();
  send(bytes, true);
}

void TerminalPlatform::Impl::leaveScreen() {
  bytes.clear();
  framewriter::plain(caps, view, bytes);
  // Without a screen of its own to leave, the tutor's screen is cleared, so
  // that the shell does not write into it.
  bytes += !caps.rmcup.empty() ? caps.rmcup : caps.clear;
  send(bytes, true);
  view.forget();
}

bool TerminalPlatform::Impl::send(std::string_view data, bool givingBack) {
  const int64_t giveUp = monotonicMs() + kGiveBackMs;
  size_t done = 0;
  while (done < data.size()) {
    if (!givingBack && interruptNow() != 0) return false;
    const ssize_t n = write(out, data.data() + done, data.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The terminal is not reading: wait for room, or for a signal.
      std::array<pollfd, 2> fds = {{{out, POLLOUT, 0}, {-1, POLLIN, 0}}};
      int timeout = -1;
      if (givingBack) {
        timeout = static_cast<int>(std::max<int64_t>(giveUp - monotonicMs(), 0));
        if (timeout == 0) return false;
      } else if (signals) {
        fds[1].fd = signals->wakeFd();
      }
      if (poll(fds.data(), fds.size(), timeout) == 0 && givingBack) return false;
      // A wake-up for a resize or Ctrl-Z: the wait after this frame sees to it.
      if (fds[1].revents != 0) signals->drain();
      continue;
    }
    return false;  // the terminal has gone; the input side notices
  }
  return true;
}

int TerminalPlatform::Impl::interruptNow() const {
  if (const int s = SignalOwner::interrupt(); s != 0) return s;
  // The terminal has gone away (its window closed) without a hang-up signal.
  return inputGone ? SIGHUP : 0;
}

void TerminalPlatform::Impl::draw(bool whole) {
  // Once the program is to end, the record comes first: nothing more is
  // sent to the terminal until it is given back.
  if (!active || interruptNow() != 0) return;
  bytes.clear();
  if (!view.fits()) {
    if (whole || !noticeShown)
      framewriter::notice(caps, view, tooSmallNotice(view.cols, view.rows), bytes);
    noticeShown = true;
  } else {
    if (whole) view.forget();
    framewriter::frame(caps, *looks, view, model, blinking && blinkHidden(monotonicMs()), bytes);
  }
  // A frame cut short leaves the terminal unknown: the next is written whole.
  if (!bytes.empty() && !send(bytes, false)) view.forget();
}

void TerminalPlatform::Impl::dropKeys() {
  while (decoder.hasCode()) decoder.takeCode();
}

void TerminalPlatform::Impl::resize() {
  winsize ws{};
  if (ioctl(out, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    view.setSize(ws.ws_col, ws.ws_row);
  } else {
    view.setSize(view.cols, view.rows);
  }
  noticeShown = false;
  // Keys typed while the screen cannot be seen are not acted on later.
  if (!view.fits()) dropKeys();
  draw(true);
}

void TerminalPlatform::Impl::suspend() {
#ifdef KIOCSOUND
  if (speaker) ioctl(STDOUT_FILENO, KIOCSOUND, 0);
#endif
  leaveScreen();
  leaveModes();
  const int64_t stopped = monotonicMs();
  signals->stopNow();
  stoppedMs += monotonicMs() - stopped;
  enterModes();
  enterScreen();
  resize();
}

void TerminalPlatform::Impl::service() {
  if (!active || interruptNow() != 0) return;
  if (SignalOwner::takeSuspend()) suspend();
  if (SignalOwner::takeContinued()) {
    // Stopped and continued from outside: the shell may have changed the
    // terminal meanwhile.
    enterModes();
    enterScreen();
    resize();
  }
  if (SignalOwner::takeResized()) resize();
}

void TerminalPlatform::Impl::checkInterrupt() {
  if (!active) throw std::logic_error("the terminal has been given back");
  if (const int s = interruptNow(); s != 0) throw Interrupted{s};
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

bool TerminalPlatform::Impl::waitOnce(int64_t deadline, int extraFd) {
  int64_t now = monotonicMs();
  int64_t until = deadline;
  const auto notLaterThan = [&until](int64_t t) {
    if (until < 0 || t < until) until = t;
  };
  if (decoder.incomplete()) notLaterThan(lastByteMs + KeyDecoder::kSequenceTimeoutMs);
  if (blinking && view.fits()) {
    notLaterThan(blinkStartMs + ((now - blinkStartMs) / kBlinkHalfMs + 1) * kBlinkHalfMs);
  }
  int timeout = until < 0 ? -1 : static_cast<int>(std::clamp<int64_t>(until - now, 0, INT_MAX));
  // A signal whose wake-up a blocked write has taken already.
  if (SignalOwner::pending()) timeout = 0;

  std::array<pollfd, 3> fds = {{{inputGone ? -1 : STDIN_FILENO, POLLIN, 0},
                                {signals->wakeFd(), POLLIN, 0},
                                {extraFd, POLLIN, 0}}};
  const int ready = poll(fds.data(), fds.size(), timeout);
  ++wakeUps;
  bool extraReady = false;
  if (ready > 0) {
    if (fds[1].revents != 0) signals->drain();
    if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) readInput();
    extraReady = extraFd >= 0 && fds[2].revents != 0;
  }
  now = monotonicMs();
  if (decoder.incomplete() && now >= lastByteMs + KeyDecoder::kSequenceTimeoutMs) decoder.expire();
  if (!view.fits()) dropKeys();
  service();
  if (blinking && view.fits() && view.valid && blinkHidden(now) != view.hidden) draw(false);
  return extraReady;
}

TerminalPlatform::TerminalPlatform(TerminalOptions options)
    : impl_(std::make_unique<Impl>(options)) {}

TerminalPlatform::~TerminalPlatform() = default;

void TerminalPlatform::restore() { impl_->restore(); }

int TerminalPlatform::readCode() {
  for (;;) {
    impl_->checkInterrupt();
    if (impl_->view.fits() && impl_->decoder.hasCode()) return impl_->decoder.takeCode();
    impl_->waitOnce(-1);
  }
}

int TerminalPlatform::readCodeUntil(int64_t deadlineMs) {
  // The terminal is asked at least once, so that a key already typed is
  // taken even when the deadline has passed.
  bool asked = false;
  for (;;) {
    impl_->checkInterrupt();
    if (impl_->view.fits() && impl_->decoder.hasCode()) return impl_->decoder.takeCode();
    // The deadline is on the practice clock, which stands still while the
    // program is stopped: it is turned into the monotonic clock's time
    // afresh at every wait.
    const int64_t left = deadlineMs - millisOf(clock());
    if (left <= 0 && asked) return kNoKey;
    impl_->waitOnce(monotonicMs() + std::max<int64_t>(left, 0));
    asked = true;
  }
}

int TerminalPlatform::readCodeOrReady(int fd, int64_t deadlineMs) {
  bool asked = false;
  for (;;) {
    impl_->checkInterrupt();
    if (impl_->view.fits() && impl_->decoder.hasCode()) return impl_->decoder.takeCode();
    const int64_t left = deadlineMs - millisOf(clock());
    if (left <= 0 && asked) return kNoKey;
    const bool ready = impl_->waitOnce(monotonicMs() + std::max<int64_t>(left, 0), fd);
    asked = true;
    // A key that came with it is taken first, at the next turn.
    if (ready && !(impl_->view.fits() && impl_->decoder.hasCode())) {
      impl_->checkInterrupt();
      return kReady;
    }
  }
}

uint64_t TerminalPlatform::wakeUps() const { return impl_->wakeUps; }

bool TerminalPlatform::keyWaiting() {
  impl_->checkInterrupt();
  impl_->waitOnce(monotonicMs());
  impl_->checkInterrupt();
  return impl_->view.fits() && impl_->decoder.hasCode();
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
  if (impl_->active && impl_->interruptNow() == 0 && !impl_->caps.bel.empty()) {
    impl_->send(impl_->caps.bel, false);
  }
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
  // Practice time: steps of the calendar clock do not count, nor the time
  // the program was stopped by Ctrl-Z.
  const int64_t ms = monotonicMs() - impl_->stoppedMs;
  return {static_cast<int32_t>(ms / 1000), static_cast<uint16_t>(ms % 1000)};
}

int64_t TerminalPlatform::calendarSeconds() { return static_cast<int64_t>(time(nullptr)); }

void TerminalPlatform::seedRandom(unsigned seed) { impl_->rng.seed(seed); }

int TerminalPlatform::random() { return static_cast<int>(impl_->rng() >> 17); }

void TerminalPlatform::present(const Screen& screen) {
  if (!impl_->active || impl_->interruptNow() != 0) return;
  impl_->service();
  // Only the rows written since the last present are copied and looked at
  // for blinking cells: a key changes a few.
  Impl& m = *impl_;
  for (int y = 1; y <= Screen::kHeight; ++y) {
    if (m.model.rowMark(y) == screen.rowMark(y)) continue;
    m.model.copyRow(screen, y);
    bool blinks = false;
    for (int x = 1; x <= Screen::kWidth && !blinks; ++x)
      blinks = m.looks->blinks(screen.cell(x, y));
    m.rowBlinks[static_cast<size_t>(y - 1)] = blinks;
  }
  m.model.takeChanges(screen);
  const bool wasBlinking = impl_->blinking;
  impl_->blinking = std::find(m.rowBlinks.begin(), m.rowBlinks.end(), true) != m.rowBlinks.end();
  // The blinking starts with the cells that blink, so that they show at once.
  if (impl_->blinking && !wasBlinking) impl_->blinkStartMs = monotonicMs();
  impl_->draw(false);
}
