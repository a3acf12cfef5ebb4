#pragma once
// How long a call holds its thread up, as far as the call itself decides:
// the wall-clock time less the time the thread stood ready to run while the
// machine ran other work. Its own work and its own waits count in full;
// other tests, builds and sanitizers' neighbours on the same cores do not,
// so a bound on it is a bound on the code, not on the machine's load.

#include <algorithm>
#include <chrono>
#include <fstream>

namespace heldtime {

using Clock = std::chrono::steady_clock;

// The sanitizers make every step of the program several times slower.
#ifdef __SANITIZE_ADDRESS__
inline constexpr int kSlowdown = 4;
#else
inline constexpr int kSlowdown = 1;
#endif

// The time this thread has spent runnable but not running, from the
// scheduler's own account (the second figure of its schedstat); zero where
// the kernel keeps none, which leaves the plain wall-clock time.
inline std::chrono::nanoseconds queued() {
  std::ifstream in("/proc/thread-self/schedstat");
  long long running = 0, waiting = 0;
  if (!(in >> running >> waiting)) return {};
  return std::chrono::nanoseconds(waiting);
}

template <class Call>
Clock::duration heldBy(Call&& call) {
  const auto queuedBefore = queued();
  const auto start = Clock::now();
  call();
  const auto wall = Clock::now() - start;
  const auto preempted = queued() - queuedBefore;
  return wall - std::min<Clock::duration>(wall, preempted);
}

}  // namespace heldtime
