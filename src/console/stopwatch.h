#pragma once
// Millisecond stopwatch on the platform's monotonic clock, in 32-bit
// arithmetic: clock values and their differences are taken modulo 2^32, so
// any interval below about 49.7 days is measured exactly. It never reports
// less than 25 ms. It never reads the calendar: a correction of the system
// time while a line is typed changes nothing in the line's seconds.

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
