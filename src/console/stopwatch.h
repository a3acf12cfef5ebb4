#pragma once
// Millisecond stopwatch on the system clock, in 32-bit arithmetic: clock
// values and their differences are taken modulo 2^32, so any interval below
// about 49.7 days is measured exactly. It never reports less than 25 ms.

#include <cstdint>

#include "console/platform.h"

class stopwatch {
 public:
  void reset(uint32_t ms) { accumulated_ = ms; }
  void start();
  void stop();
  uint32_t elapsed();
  bool running() const { return stopped_ == 0; }

 private:
  uint32_t readClock();

  uint32_t accumulated_ = 0;
  uint32_t mark_ = 0;
  int16_t stopped_ = 1;
  ClockReading reading_{};
};
