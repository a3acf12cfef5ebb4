#pragma once
// The pace marker's cost: the speed test in a pseudo-terminal with the
// marker racing and without it, left alone and typed at.

#include <string>

#include "key_plan.h"

namespace bench {

struct PaceSide {
  double bytesPerS = -1;     // output a second while no key comes
  double cpuMsPerS = -1;     // CPU milliseconds a second meanwhile
  double medianEchoUs = -1;  // key written to the first byte of its echo
  double p90EchoUs = -1;
  size_t keys = 0;
};

struct PaceFigures {
  PaceSide off, on;  // without --pace, with --pace 60
  double echoRatio() const {
    return off.medianEchoUs > 0 ? on.medianEchoUs / off.medianEchoUs : -1;
  }
  bool holds() const { return echoRatio() > 0 && echoRatio() <= 1.1; }
};

PaceFigures runPace(const std::string& program, const Fixture& fixture, int idleSeconds);

}  // namespace bench
