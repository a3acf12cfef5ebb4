// The signal owner in the test's own process: which signals end the
// program, and which one counts.

#include "terminal/signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

namespace {

bool blocked(int signal) {
  sigset_t now;
  sigprocmask(SIG_SETMASK, nullptr, &now);
  return sigismember(&now, signal) == 1;
}

TEST(Signals, ASignalTheParentBlockedStillEndsTheProgram) {
  sigset_t term, before;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  sigprocmask(SIG_BLOCK, &term, &before);
  {
    SignalOwner owner;
    EXPECT_FALSE(blocked(SIGTERM));
    raise(SIGTERM);
    EXPECT_EQ(SignalOwner::interrupt(), SIGTERM);
  }
  // The mask the program was started with is back.
  EXPECT_TRUE(blocked(SIGTERM));
  // A SIGTERM left waiting would end the test program.
  const timespec none{0, 0};
  while (sigtimedwait(&term, nullptr, &none) == SIGTERM) ADD_FAILURE() << "SIGTERM was held back";
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

TEST(Signals, TwoSignalsInARowEndWithTheFirst) {
  SignalOwner owner;
  EXPECT_EQ(SignalOwner::interrupt(), 0);
  raise(SIGHUP);
  raise(SIGTERM);
  raise(SIGINT);
  EXPECT_EQ(SignalOwner::interrupt(), SIGHUP);
}

TEST(Signals, AWritePastTheFileSizeLimitFailsAndDoesNotEndTheProgram) {
  char name[] = "/tmp/morvane-xfsz-XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  SignalOwner owner;
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string block(4096, 'x');
  const ssize_t first = write(fd, block.data(), block.size());
  const ssize_t second = write(fd, block.data(), block.size());
  const int error = errno;
  setrlimit(RLIMIT_FSIZE, &old);
  close(fd);
  unlink(name);
  EXPECT_EQ(first, 4096);
  EXPECT_EQ(second, -1);
  EXPECT_EQ(error, EFBIG);
  EXPECT_EQ(SignalOwner::interrupt(), 0);
  EXPECT_FALSE(SignalOwner::pending());
  // The same signal sent by another process ends the program.
  const pid_t parent = getpid();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    kill(parent, SIGXFSZ);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  for (int i = 0; i < 1000 && SignalOwner::interrupt() == 0; ++i) usleep(1000);
  EXPECT_EQ(SignalOwner::interrupt(), SIGXFSZ);
}

// Ctrl-Z, continued, and Ctrl-Z again: each is seen as a suspend, so the
// terminal is given back each time. In a child of its own, which the test
// continues whenever it stops.
TEST(Signals, ASecondCtrlZAfterResumingIsStillASuspend) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setpgid(0, 0);  // a process group of its own, which a stop signal stops
    SignalOwner owner;
    for (int round = 1; round <= 2; ++round) {
      raise(SIGTSTP);
      if (!SignalOwner::takeSuspend()) _exit(10 + round);
      owner.stopNow();
    }
    _exit(SignalOwner::interrupt() == 0 ? 0 : 20);
  }
  int status = 0, stops = 0;
  for (;;) {
    ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
    if (!WIFSTOPPED(status)) break;
    ++stops;
    kill(child, SIGCONT);
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10 + n: the n-th Ctrl-Z was not seen";
  EXPECT_EQ(stops, 2);
}

}  // namespace
