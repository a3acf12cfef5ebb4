/*
 * Adds the time since mark_ to accumulated_, then moves mark_ up so that no interval counts twice.
 */
#include "console/stopwatch.h"

#include "console/console.h"

namespace {
constexpr uint32_t kFloorMs = 25;
}

uint32_t stopwatch::readClock() {
  reading_ = clockNow();
  return static_cast<uint32_t>(reading_.seconds) * 1000u + reading_.millis;
}

// Keeps accumulated_, so a restart continues the total; reset() sets it.
void stopwatch::start() {
  stopped_ = 0;
  mark_ = readClock();
}

void stopwatch::stop() {
  const uint32_t now = readClock();
  accumulated_ += now - mark_;
  mark_ = now;
  stopped_ = 1;
}

uint32_t stopwatch::elapsed() {
  if (stopped_ == 0) {
    const uint32_t now = readClock();
    // Unsigned subtraction survives the wrap: mark_ 4294967290 and now 4 give 10.
    accumulated_ += now - mark_;
    mark_ = now;
  }
  if (accumulated_ < kFloorMs) accumulated_ = kFloorMs;
  return accumulated_;
}
