#include "terminal/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <stdexcept>

namespace {

// What the handlers leave for the waits.
volatile sig_atomic_t gInterrupt = 0;
volatile sig_atomic_t gResized = 0;
volatile sig_atomic_t gSuspend = 0;
volatile sig_atomic_t gContinued = 0;
volatile sig_atomic_t gWakeFd = -1;
bool gOwned = false;

constexpr std::array<int, 15> kSignals = {
    SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1,  SIGUSR2, SIGALRM, SIGPIPE,
    SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGWINCH, SIGTSTP, SIGCONT,
};
std::array<struct sigaction, kSignals.size()> gPrevious{};
struct sigaction gOurs {};

volatile sig_atomic_t gOwnPid = 0;

void onSignal(int signal, siginfo_t* info, void*) {
  const int savedErrno = errno;
  // A write past the file size limit: the kernel sends the writer itself
  // SIGXFSZ, and the write fails with EFBIG once the signal is handled. That
  // is a failed write (the statistics say so), not a reason to end; the same
  // signal from another process still ends the program.
  if (signal == SIGXFSZ && info != nullptr && info->si_code == SI_USER && info->si_pid == gOwnPid) {
    errno = savedErrno;
    return;
  }
  switch (signal) {
    case SIGWINCH:
      gResized = 1;
      break;
    case SIGTSTP:
      gSuspend = 1;
      break;
    case SIGCONT:
      gContinued = 1;
      break;
    default:
      // The first one counts: the status tells why the program ended.
      if (gInterrupt == 0) gInterrupt = signal;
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

bool take(volatile sig_atomic_t& flag) {
  if (flag == 0) return false;
  flag = 0;
  return true;
}

}  // namespace

SignalOwner::SignalOwner() {
  if (gOwned) throw std::logic_error("the signals already have an owner");
  if (pipe(wake_) != 0) throw std::runtime_error("cannot set up the terminal's wake-up pipe");
  for (int fd : wake_) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  gOwned = true;
  gWakeFd = wake_[1];
  gInterrupt = 0;
  gResized = 0;
  gSuspend = 0;
  gContinued = 0;
  gOwnPid = static_cast<sig_atomic_t>(getpid());
  gOurs.sa_sigaction = onSignal;
  sigemptyset(&gOurs.sa_mask);
  // Every handler runs with the others held back, so that the first ending
  // signal is the one that counts.
  for (int s : kSignals) sigaddset(&gOurs.sa_mask, s);
  gOurs.sa_flags = SA_RESTART | SA_SIGINFO;
  for (size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &gOurs, &gPrevious[i]);
  // Signals that the shell that started us blocks would never arrive.
  sigset_t ours;
  sigemptyset(&ours);
  for (int s : kSignals) sigaddset(&ours, s);
  sigprocmask(SIG_UNBLOCK, &ours, &previousMask_);
}

SignalOwner::~SignalOwner() {
  sigprocmask(SIG_SETMASK, &previousMask_, nullptr);
  for (size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &gPrevious[i], nullptr);
  gWakeFd = -1;
  for (int fd : wake_) close(fd);
  gOwned = false;
}

void SignalOwner::drain() const {
  std::array<char, 64> bytes{};
  while (read(wake_[0], bytes.data(), bytes.size()) > 0) {
  }
}

int SignalOwner::interrupt() { return gInterrupt; }
bool SignalOwner::takeResized() { return take(gResized); }
bool SignalOwner::takeSuspend() { return take(gSuspend); }
bool SignalOwner::takeContinued() { return take(gContinued); }
bool SignalOwner::pending() {
  return gInterrupt != 0 || gResized != 0 || gSuspend != 0 || gContinued != 0;
}

void SignalOwner::stopNow() {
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
  sigaction(SIGTSTP, &gOurs, nullptr);
  gContinued = 0;
}
