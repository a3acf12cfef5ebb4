/*
 * Runs a program on a pseudo-terminal and records what it writes with arrival times. The
 * constructor forks and starts it; send writes a key and returns the time just before, and the
 * pump methods wait on the master side and pass through readAvailable, the one place that adds to
 * the output and its chunks. Output is taken only while a caller pumps, so a late pump gives late
 * times. Once the terminal reports its end, closed_ stays set and the pumps return at once.
 */
#include "pty_child.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace bench {

int64_t nowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

namespace {

// The environment of a person at an ordinary UTF-8 xterm: the terminal type
// and locale fixed, and nothing that would override the window size or the
// locale chosen here.
std::vector<std::string> childEnvironment() {
  // Inherited settings are dropped rather than overridden, so that no name appears twice.
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    const std::string name = entry.substr(0, entry.find('='));
    if (name == "TERM" || name == "LANG" || name == "LINES" || name == "COLUMNS" ||
        name.rfind("LC_", 0) == 0 || name == "TERMINFO" || name == "TERMCAP") {
      continue;
    }
    env.push_back(entry);
  }
  env.emplace_back("TERM=xterm-256color");
  env.emplace_back("LANG=C.UTF-8");
  return env;
}

}  // namespace

// With CPUs 2, 5 and 7 allowed, the bench gets 2 and the programs 5; with only 3 allowed, both get
// 3. When the set cannot be read both stay at -1, which the users of these numbers take as no
// pinning.
Cpus pickCpus() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  Cpus c;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return c;
  for (int i = 0; i < CPU_SETSIZE && c.programs < 0; ++i) {
    if (!CPU_ISSET(static_cast<size_t>(i), &allowed)) continue;
    if (c.bench < 0) {
      c.bench = i;
    } else {
      c.programs = i;
    }
  }
  if (c.programs < 0) c.programs = c.bench;
  return c;
}

// pinned_ becomes true only when the old set was saved and the new one took effect, so the
// destructor never restores a set that was not read. Programs started meanwhile inherit the
// pinning unless they are given a CPU of their own.
PinnedHere::PinnedHere(int cpu) {
  CPU_ZERO(&old_);
  if (cpu < 0 || sched_getaffinity(0, sizeof old_, &old_) != 0) return;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(static_cast<size_t>(cpu), &one);
  pinned_ = sched_setaffinity(0, sizeof one, &one) == 0;
}

PinnedHere::~PinnedHere() {
  if (pinned_) sched_setaffinity(0, sizeof old_, &old_);
}

PtyChild::PtyChild(const Options& options) {
  std::vector<std::string> argvText;
  argvText.push_back(options.program);
  argvText.insert(argvText.end(), options.args.begin(), options.args.end());
  // These pointers reach into argvText, which must not change until execve has used them; the same
  // holds for envp and envText.
  std::vector<char*> argv;
  for (auto& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envText = childEnvironment();
  std::vector<char*> envp;
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);

  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(options.columns);
  ws.ws_row = static_cast<unsigned short>(options.rows);
  // Taken before the fork, so that a start-up time counted from here includes the fork and the
  // exec.
  startedNs_ = nowNs();
  pid_ = forkpty(&master_, nullptr, nullptr, &ws);
  if (pid_ < 0) throw std::runtime_error(std::string("forkpty: ") + std::strerror(errno));
  if (pid_ == 0) {
    // The child leaves by _exit throughout, so that the parent's buffered output and exit handlers
    // are not run a second time.
    if (!options.workDir.empty() && chdir(options.workDir.c_str()) != 0) _exit(126);
    if (options.cpu >= 0) {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(static_cast<size_t>(options.cpu), &one);
      if (sched_setaffinity(0, sizeof one, &one) != 0) _exit(126);
    }
    // No PATH search takes place, and a relative path would be resolved in workDir, as the
    // directory has already changed. It returns only on failure.
    execve(argv[0], argv.data(), envp.data());
    const std::string msg = std::string("cannot start ") + argv[0] + ": " + std::strerror(errno);
    // Standard error is the pseudo-terminal here, so the message ends up in output().
    if (write(STDERR_FILENO, msg.data(), msg.size()) < 0) {
      // Nobody to tell.
    }
    _exit(127);
  }
  // readAvailable reads until nothing is left, which on a blocking descriptor would hang after the
  // last byte.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  // Keeps programs started later from inheriting this terminal's master side and holding it open.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
}

PtyChild::~PtyChild() {
  // After waitExit has reaped the child, its pid may belong to another process and must not be
  // signalled.
  if (!reaped_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  if (master_ >= 0) close(master_);
}

int64_t PtyChild::send(uint8_t code) {
  // Taken once, before any retry, so time spent waiting for room in the terminal counts towards
  // the answer.
  const int64_t at = nowNs();
  for (;;) {
    const ssize_t n = write(master_, &code, 1);
    if (n == 1) return at;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd p{master_, POLLOUT, 0};
      poll(&p, 1, 100);
      continue;
    }
    throw std::runtime_error("the program's terminal no longer takes keys");
  }
}

void PtyChild::readAvailable() {
  std::array<char, 65536> buffer{};
  for (;;) {
    const ssize_t n = read(master_, buffer.data(), buffer.size());
    if (n > 0) {
      output_.append(buffer.data(), static_cast<size_t>(n));
      // Reads of 5 and then 3 bytes give chunks ending at 5 and 8; a chunk starts where the one
      // before it ends.
      chunks_.push_back({nowNs(), output_.size()});
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;
    // EIO once the program has closed its end of the terminal.
    closed_ = true;
    return;
  }
}

void PtyChild::pumpUntil(int64_t deadlineNs) {
  while (!closed_) {
    // Worked out anew on each pass, so output or a signal does not push the deadline back. With
    // the deadline already past, nothing is read.
    const int64_t left = deadlineNs - nowNs();
    if (left <= 0) return;
    timespec ts{left / 1'000'000'000, left % 1'000'000'000};
    pollfd p{master_, POLLIN, 0};
    const int r = ppoll(&p, 1, &ts, nullptr);
    if (r > 0) readAvailable();
  }
}

void PtyChild::pumpUntilQuiet(int64_t quietNs, int64_t deadlineNs) {
  // Quiet since the last byte, which may have come long ago.
  int64_t lastNs = chunks_.empty() ? nowNs() : chunks_.back().atNs;
  while (!closed_) {
    // With 50 ms of quiet and the last byte at 100 ms, it waits until 150; a byte at 130 moves
    // that to 180, but never beyond the deadline.
    const int64_t until = std::min(lastNs + quietNs, deadlineNs);
    const size_t before = chunks_.size();
    pumpUntil(until);
    if (chunks_.size() == before || nowNs() >= deadlineNs) return;
    lastNs = chunks_.back().atNs;
  }
}

long PtyChild::peakResidentKb() const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    // The label is 6 characters long, and strtol skips the blanks before the number.
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

ChildCpu PtyChild::cpu() const {
  ChildCpu c;
  {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name may hold blanks and parentheses; the fields after
    // the last ')' are plain numbers: state is field 3, utime 14, stime 15.
    const size_t close = all.rfind(')');
    if (close != std::string::npos) {
      std::istringstream fields(all.substr(close + 1));
      std::string f;
      int64_t utime = -1, stime = -1;
      // Counting starts at 3 because the first field after the parenthesis is the state.
      for (int i = 3; fields >> f; ++i) {
        if (i == 14) utime = std::strtoll(f.c_str(), nullptr, 10);
        if (i == 15) {
          stime = std::strtoll(f.c_str(), nullptr, 10);
          break;
        }
      }
      if (utime >= 0 && stime >= 0) c.ticks = utime + stime;
    }
  }
  std::ifstream sched("/proc/" + std::to_string(pid_) + "/schedstat");
  long long run = -1;
  // The first number is the time spent on a CPU, in nanoseconds.
  if (sched >> run) c.runNs = run;
  return c;
}

bool PtyChild::waitExit(int64_t timeoutNs, int& status) {
  const int64_t deadline = nowNs() + timeoutNs;
  for (;;) {
    // Keep taking output, so that the program never blocks on a full terminal.
    if (!closed_) pumpUntil(std::min(deadline, nowNs() + 10'000'000));
    int s = 0;
    const pid_t r = waitpid(pid_, &s, WNOHANG);
    if (r == pid_) {
      reaped_ = true;
      // An exit with 3 gives 3; death by signal 9 gives 128 + 9 = 137. On a timeout status is left
      // untouched.
      status = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
      return true;
    }
    if (nowNs() >= deadline) return false;
    // With the output closed the pump no longer waits, so this sleep keeps the loop from spinning.
    if (closed_) usleep(2000);
  }
}

}  // namespace bench
