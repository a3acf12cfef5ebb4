#pragma once
// Lines waiting for the server, kept in memory, for tests of the sender
// without a local store.

#include <cstdio>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "classroom/sender.h"
#include "support/line_record.h"

namespace pgtest {

// Sets the version digit to 4 and the top bits of the fourth group to binary 10, so that group
// runs from 8000 to bfff. The 36 characters and the final zero fit in text.
inline std::string randomUuid(std::mt19937_64& random) {
  const uint64_t a = random(), b = random();
  char text[40];
  std::snprintf(text, sizeof text, "%08x-%04x-4%03x-%04x-%012llx", static_cast<unsigned>(a >> 32),
                static_cast<unsigned>((a >> 16) & 0xFFFF), static_cast<unsigned>(a & 0xFFF),
                static_cast<unsigned>(0x8000 | (b >> 48 & 0x3FFF)),
                static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFULL));
  return text;
}

// A finished line of `text` typed with one error at its second key.
inline stats::LineRecord typedLine(const std::string& text, int64_t when,
                                   const std::string& mode = "sentence",
                                   const std::string& className = "") {
  std::string struck = text;
  if (struck.size() > 1) struck[1] = '#';
  stats::LineRecord r = testsupport::lineOf({.sample = text,
                                             .typed = struck,
                                             .ms = 200,
                                             .when = when,
                                             .mode = mode,
                                             .seconds = 0.2 * static_cast<double>(text.size())});
  r.className = className;
  r.keysPerMinute = 300;
  r.accuracy = r.keys > 0 ? (r.keys - r.errors) * 100 / r.keys : 0;
  r.wordsPerMinute = 60;
  r.words = 1;
  return r;
}

// Also the local store of a run: each line recorded waits here.
class MemoryOutbox : public stats::Outbox, public stats::LineSink {
 public:
  std::vector<stats::OutgoingLine> lines;
  std::vector<bool> sentFlags;
  std::vector<std::string> refusals;  // why each line set aside was refused
  bool forgetMarks = false;           // as if the program died before it marked them
  std::mutex mutex;                   // the sender's thread and the typing one

  void recordLine(const stats::LineRecord& line) noexcept override {
    std::lock_guard lock(mutex);
    add(line);
  }
  bool setAside(int64_t id, const std::string& reason) override {
    sentFlags[static_cast<size_t>(id - 1)] = true;
    refusals.push_back(reason);
    return true;
  }

  void add(const stats::LineRecord& line) {
    static std::mt19937_64 random{std::random_device{}()};
    lines.push_back({static_cast<int64_t>(lines.size()) + 1, randomUuid(random), line});
    sentFlags.push_back(false);
  }
  std::vector<stats::OutgoingLine> unsentLines(size_t limit) override {
    std::lock_guard lock(mutex);
    std::vector<stats::OutgoingLine> out;
    for (size_t i = 0; i < lines.size() && out.size() < limit; ++i)
      if (!sentFlags[i]) out.push_back(lines[i]);
    return out;
  }
  bool markSent(const std::vector<int64_t>& ids) override {
    std::lock_guard lock(mutex);
    if (forgetMarks) return true;
    for (const int64_t id : ids) sentFlags[static_cast<size_t>(id - 1)] = true;
    return true;
  }
  uint64_t unsentCount() override {
    std::lock_guard lock(mutex);
    uint64_t n = 0;
    for (const bool s : sentFlags) n += s ? 0 : 1;
    return n;
  }
};

}  // namespace pgtest
