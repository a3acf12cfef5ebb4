#pragma once
// A stand-in for the statistics store: strikes set by the test, read back as
// the store would give them (oldest first, the latest `limit`). Each read may
// be given the next of several snapshots, so a test can change what the
// person has typed between two lines of the drill.

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "practice/samples.h"
#include "stats/stats.h"

namespace practicetest {

// The lines of the shipped sample text, as the tutor reads them.
inline std::vector<std::string> shippedSampleLines() {
  std::ifstream text(MORVANE_SOURCE_DIR "/data/vx.txt");
  sampleStore store(text);
  store.loadSamples();
  std::vector<std::string> lines;
  for (size_t i = 0; i < store.lineCount(); ++i) lines.push_back(store.line(i));
  return lines;
}

class StrikeFixture : public stats::StrikeReader {
 public:
  // n strikes of key, the first `wrong` of them struck as 'X', each ms after
  // the key before it.
  StrikeFixture& typed(char key, int n, uint32_t ms, int wrong = 0) {
    for (int i = 0; i < n; ++i) {
      const auto expected = static_cast<uint8_t>(key);
      strikes_.back().push_back({expected, i < wrong ? uint8_t{'X'} : expected, ms});
    }
    return *this;
  }
  // The same for each key of a text.
  StrikeFixture& typedEach(std::string_view keys, int n, uint32_t ms, int wrong = 0) {
    for (char k : keys) typed(k, n, ms, wrong);
    return *this;
  }
  // What the reads after the next one give: these strikes and the ones added
  // after this call.
  StrikeFixture& thenRead() {
    strikes_.push_back(strikes_.back());
    return *this;
  }

  std::vector<stats::KeyStrike> recentStrikes(size_t limit) const override {
    const auto& now = strikes_[std::min(reads_, strikes_.size() - 1)];
    ++reads_;
    const size_t from = now.size() > limit ? now.size() - limit : 0;
    return {now.begin() + static_cast<std::ptrdiff_t>(from), now.end()};
  }
  size_t reads() const { return reads_; }
  const std::vector<stats::KeyStrike>& latest() const { return strikes_.back(); }

 private:
  std::vector<std::vector<stats::KeyStrike>> strikes_{1};
  mutable size_t reads_ = 0;
};

}  // namespace practicetest
