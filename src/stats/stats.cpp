/*
 * Keeps one sink pointer for the whole program; recordLine forwards to it.
 */
#include "stats/stats.h"

namespace stats {

namespace {
LineSink* current = nullptr;
}

void setSink(LineSink* sink) { current = sink; }

void recordLine(const LineRecord& line) noexcept {
  if (current != nullptr) current->recordLine(line);
}

}  // namespace stats
