#pragma once
// A program started in a pseudo-terminal of its own, with every byte it
// writes kept together with the moment it arrived, so that the time from a
// key to the program's answer can be measured from the outside.

#include <sched.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// Monotonic nanoseconds: the same clock the tutor's terminal backend times
// its blinking with.
int64_t nowNs();

struct Chunk {
  int64_t atNs;  // when the read that took these bytes returned
  size_t end;    // end offset of the bytes in PtyChild::output()
};

struct ChildCpu {
  int64_t ticks = -1;  // utime + stime from /proc/<pid>/stat, in clock ticks
  int64_t runNs = -1;  // time on a CPU from /proc/<pid>/schedstat (-1 if absent)
};

// Programs typed at in turn run on one CPU and the bench on another: which
// core a process lands on moves its echo by a tenth or more, which would
// otherwise be read as a difference between the programs. They never run at
// once, as the keys go to one at a time; a thread of a program that did run
// meanwhile would delay its echo, as on a machine with one free core.
struct Cpus {
  int bench = -1, programs = -1;  // -1: none to choose from
};

// The first CPU this process may use for itself, the second for the
// programs (the same one when there is only one).
Cpus pickCpus();

// Holds this process on one CPU while it lives; the old set after.
class PinnedHere {
 public:
  explicit PinnedHere(int cpu);
  ~PinnedHere();
  PinnedHere(const PinnedHere&) = delete;
  PinnedHere& operator=(const PinnedHere&) = delete;

 private:
  cpu_set_t old_;
  bool pinned_ = false;
};

class PtyChild {
 public:
  struct Options {
    std::string program;
    std::vector<std::string> args;
    std::string workDir;
    int columns = 80;
    int rows = 25;
    // The one CPU the program may run on, or none (-1): anywhere.
    int cpu = -1;
  };

  // Starts the program; throws std::runtime_error when the pseudo-terminal
  // cannot be made.
  explicit PtyChild(const Options& options);
  ~PtyChild();
  PtyChild(const PtyChild&) = delete;
  PtyChild& operator=(const PtyChild&) = delete;

  pid_t pid() const { return pid_; }
  int64_t startedNs() const { return startedNs_; }

  // Writes one key byte; returns the moment just before the write.
  int64_t send(uint8_t code);
  // Takes whatever the program writes until the deadline (monotonic ns).
  void pumpUntil(int64_t deadlineNs);
  // Takes the output already waiting, without waiting for more.
  void takeWaiting() {
    if (!closed_) readAvailable();
  }
  // Takes output until the program has been quiet for quietNs after the
  // last byte, or until the deadline.
  void pumpUntilQuiet(int64_t quietNs, int64_t deadlineNs);

  const std::string& output() const { return output_; }
  const std::vector<Chunk>& chunks() const { return chunks_; }
  bool outputClosed() const { return closed_; }

  // Figures of the running program from /proc.
  long peakResidentKb() const;  // VmHWM, -1 when unreadable
  ChildCpu cpu() const;

  // Waits for the program to end; true with its exit status when it did.
  bool waitExit(int64_t timeoutNs, int& status);

 private:
  void readAvailable();

  pid_t pid_ = -1;
  int master_ = -1;
  int64_t startedNs_ = 0;
  bool closed_ = false;
  bool reaped_ = false;
  std::string output_;
  std::vector<Chunk> chunks_;
};

}  // namespace bench
