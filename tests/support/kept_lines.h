#pragma once
// The lines practice hands to the statistics, kept for the life of a test.

#include <vector>

#include "stats/stats.h"

namespace testsupport {

// While it lives, the statistics' sink: every line handed over is kept.
class KeptLines : public stats::LineSink {
 public:
  KeptLines() { stats::setSink(this); }
  ~KeptLines() override { stats::setSink(nullptr); }
  KeptLines(const KeptLines&) = delete;
  KeptLines& operator=(const KeptLines&) = delete;
  void recordLine(const stats::LineRecord& line) noexcept override { lines.push_back(line); }
  std::vector<stats::LineRecord> lines;
};

}  // namespace testsupport
