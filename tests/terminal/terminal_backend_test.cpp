#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <memory>
#include <stdexcept>
#include <string>

#include "console/platform.h"
#include "console/screen.h"
#include "terminal/term_caps.h"
#include "terminal/terminal.h"

namespace {

// Standard input replaced by a file for the length of a test.
class NoTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = dup(STDIN_FILENO);
    const int devNull = open("/dev/null", O_RDONLY);
    ASSERT_GE(devNull, 0);
    dup2(devNull, STDIN_FILENO);
    close(devNull);
  }
  void TearDown() override {
    dup2(saved_, STDIN_FILENO);
    close(saved_);
  }
  int saved_ = -1;
};

TEST_F(NoTerminal, TheBackendRefusesToStartAndSaysWhy) {
  try {
    TerminalPlatform terminal;
    FAIL() << "the backend started without a terminal";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("must be a terminal"), std::string::npos) << e.what();
  }
}

// Standard input and output on an 80 x 25 pseudo-terminal while it lives;
// take() returns what has been written to it since the last call.
class PtyStdio {
 public:
  PtyStdio() {
    winsize ws{};
    ws.ws_col = Screen::kWidth;
    ws.ws_row = Screen::kHeight;
    if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) throw std::runtime_error("openpty");
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    savedIn_ = dup(STDIN_FILENO);
    savedOut_ = dup(STDOUT_FILENO);
    dup2(slave_, STDIN_FILENO);
    dup2(slave_, STDOUT_FILENO);
  }
  ~PtyStdio() {
    dup2(savedIn_, STDIN_FILENO);
    dup2(savedOut_, STDOUT_FILENO);
    close(savedIn_);
    close(savedOut_);
    close(slave_);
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
  void type(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), ssize_t(keys.size()));
  }
  std::string modes() {
    termios t{};
    tcgetattr(slave_, &t);
    return std::string(reinterpret_cast<const char*>(&t), sizeof t);
  }
  int waitingInput() {
    int n = 0;
    ioctl(slave_, FIONREAD, &n);
    return n;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  int savedIn_ = -1;
  int savedOut_ = -1;
};

class OnPty : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    unsetenv("LC_ALL");
    unsetenv("NO_COLOR");
  }
  void TearDown() override { signal(SIGALRM, SIG_DFL); }
  PtyStdio pty;
};

// A read with a deadline sleeps in one wait until the deadline when no key
// comes, and takes a key typed already at once, even past its deadline. The
// waits are counted, not timed: one wake-up is the whole sleep.
TEST_F(OnPty, AReadWithADeadlineWakesOnceAtItsDeadline) {
  TerminalPlatform terminal;
  terminal.present(Screen{});
  pty.take();
  struct Case {
    const char* what;
    const char* typed;
    int64_t afterMs;  // the deadline, after now
    int code;
  };
  const Case cases[] = {
      {"no key: the deadline ends the wait", "", 40, Platform::kNoKey},
      {"a key typed before a far deadline", "k", 600'000, 'k'},
      {"a key typed before a deadline already past", "j", -20, 'j'},
      {"no key and a deadline already past", "", -20, Platform::kNoKey},
  };
  for (const Case& c : cases) {
    pty.type(c.typed);
    const uint64_t before = terminal.wakeUps();
    const int64_t deadline = millisOf(terminal.clock()) + c.afterMs;
    EXPECT_EQ(terminal.readCodeUntil(deadline), c.code) << c.what;
    EXPECT_EQ(terminal.wakeUps() - before, 1u) << c.what;
    if (c.code == Platform::kNoKey) {
      EXPECT_GE(millisOf(terminal.clock()), deadline) << c.what;
    }
  }
}

// A terminal type that cannot address the cursor is refused by name before
// anything is written or changed.
TEST_F(OnPty, ADumbTerminalIsLeftUntouched) {
  setenv("TERM", "dumb", 1);
  const std::string modes = pty.modes();
  try {
    TerminalPlatform terminal;
    FAIL() << "the backend started on a dumb terminal";
  } catch (const UnusableTerminal& e) {
    EXPECT_NE(std::string(e.what()).find("\"dumb\""), std::string::npos) << e.what();
  }
  EXPECT_EQ(pty.take(), "");
  EXPECT_EQ(pty.modes(), modes);
}

// Once an ending signal has come, the record is to be saved before the
// terminal hears anything more: no frame, no bell; every wait raises it.
TEST_F(OnPty, AfterAnEndingSignalNothingIsSentUntilTheTerminalIsGivenBack) {
  TerminalPlatform terminal;
  Screen screen;
  screen.write("before");
  terminal.present(screen);
  EXPECT_NE(pty.take().find("before"), std::string::npos);
  raise(SIGUSR1);
  screen.write(" after");
  terminal.present(screen);
  terminal.bell();
  EXPECT_EQ(pty.take(), "");
  for (int i = 0; i < 2; ++i) {
    try {
      terminal.readCode();
      FAIL() << "the wait went on after SIGUSR1";
    } catch (const Interrupted& e) {
      EXPECT_EQ(e.signal, SIGUSR1);
    }
  }
  terminal.restore();
  EXPECT_NE(pty.take().find("\x1b[?1049l"), std::string::npos) << "the terminal was not given back";
}

// A paste that runs past the last key read is not left for the shell.
TEST_F(OnPty, KeysStillWaitingAreDroppedWhenTheTerminalIsGivenBack) {
  const std::string modes = pty.modes();
  {
    TerminalPlatform terminal;
    pty.type("0touch PASTED\r");
    EXPECT_EQ(terminal.readCode(), '0');
    terminal.restore();
  }
  EXPECT_EQ(pty.waitingInput(), 0);
  EXPECT_EQ(pty.modes(), modes);
}

// A terminal that has stopped reading holds neither the reaction to a
// signal nor the end of the program.
TEST_F(OnPty, ATerminalThatStoppedReadingDoesNotHoldBackASignal) {
  TerminalPlatform terminal;
  itimerval alarm{};
  alarm.it_value.tv_usec = 300'000;
  setitimer(ITIMER_REAL, &alarm, nullptr);
  const auto started = std::chrono::steady_clock::now();
  // Screens that differ everywhere, until the pseudo-terminal's buffer is full.
  Screen a, b;
  b.setAttribute(0x1E);
  b.clear();
  for (int y = 1; y <= Screen::kHeight; ++y) b.write(std::string(Screen::kWidth, 'x'));
  int interruptedAt = -1;
  for (int frame = 0; frame < 1000 && interruptedAt < 0; ++frame) {
    terminal.present(frame % 2 == 0 ? b : a);
    try {
      terminal.keyWaiting();
    } catch (const Interrupted& e) {
      EXPECT_EQ(e.signal, SIGALRM);
      interruptedAt = frame;
    }
  }
  EXPECT_GE(interruptedAt, 0) << "SIGALRM never interrupted";
  terminal.restore();
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_LT(took, std::chrono::seconds(3));
}

TEST_F(OnPty, WithSteadyBlinkingNothingBlinks) {
  for (const bool steady : {false, true}) {
    SCOPED_TRACE(steady);
    TerminalPlatform terminal(TerminalOptions{steady});
    Screen screen;
    screen.setColor(6 | 128);  // brown, blinking
    screen.write("Press any key ...");
    terminal.present(screen);
    const std::string first = pty.take();
    terminal.delay(600);
    const std::string later = pty.take();
    if (steady) {
      EXPECT_EQ(later, "") << "a steady screen was written again";
      EXPECT_NE(first.find("\x1b[93"), std::string::npos) << "the steady text is not bright";
    } else {
      EXPECT_NE(later, "") << "the blinking text did not blink";
    }
    terminal.restore();
    pty.take();
  }
}

}  // namespace
