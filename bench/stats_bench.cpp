// The statistics' benchmark: what writing a line costs at its end (on a new
// database and on a large one), and how long the statistics screen takes to
// open on a database of 100,000 lines made by the generator below.
//
//   stats_bench [--lines N] [--runs N] [--keep DIR] [--strict]
//
// --strict ends with status 1 when a figure misses its target.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/scripted.h"
#include "keyboard/keytable.h"
#include "shell/statsscreen.h"
#include "stats/store.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kWriteTargetMs = 2.0;
constexpr double kScreenTargetMs = 50.0;
constexpr int64_t kNow = 1'700'000'000;  // the scripted backend's calendar

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Spread {
  double median = 0, p90 = 0, p99 = 0, max = 0;
};

Spread spreadOf(std::vector<double> v) {
  Spread s;
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  auto at = [&](double q) {
    return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
  };
  s.median = at(0.5);
  s.p90 = at(0.9);
  s.p99 = at(0.99);
  s.max = v.back();
  return s;
}

// A line as a person types it: 40 to 78 characters of the sample text's
// letters, a wrong key now and then, 120 to 400 ms between keys.
stats::LineRecord generatedLine(std::mt19937& random, int64_t when) {
  static const std::string letters = "etaoinshrdlucmfwypvbgkjqxz      ,.";
  std::uniform_int_distribution<int> length(40, 78),
      letter(0, static_cast<int>(letters.size()) - 1), gap(120, 400), slip(0, 24);
  stats::LineRecord r;
  r.whenUtc = when;
  r.mode = "sentence";
  const int n = length(random);
  r.keys = static_cast<uint32_t>(n);
  uint32_t ms = 0;
  for (int i = 0; i < n; ++i) {
    const auto expected = static_cast<uint8_t>(letters[static_cast<size_t>(letter(random))]);
    auto typed = expected;
    if (slip(random) == 0) {
      typed = static_cast<uint8_t>(letters[static_cast<size_t>(letter(random))]);
      if (typed != expected) ++r.errors;
    }
    const uint32_t g = i == 0 ? 0u : static_cast<uint32_t>(gap(random));
    ms += g;
    r.strikes.push_back({expected, typed, g});
  }
  r.seconds = ms / 1000.0;
  r.keysPerMinute = static_cast<uint32_t>(n * 60 / std::max(r.seconds, 0.025));
  r.accuracy = static_cast<uint32_t>((r.keys - r.errors) * 100 / r.keys);
  return r;
}

// The line-end write, as the tutor makes it: one recordLine per line.
Spread lineWrites(stats::Store& store, std::mt19937& random, int lines, int64_t when) {
  std::vector<double> times;
  times.reserve(static_cast<size_t>(lines));
  for (int i = 0; i < lines; ++i) {
    const stats::LineRecord r = generatedLine(random, when + i);
    const auto start = Clock::now();
    store.recordLine(r);
    times.push_back(msSince(start));
  }
  return spreadOf(times);
}

void printSpread(const char* what, const Spread& s, double target) {
  std::printf("  %-44s median %7.3f ms  p90 %7.3f  p99 %7.3f  max %7.3f  target < %.0f ms: %s\n",
              what, s.median, s.p90, s.p99, s.max, target, s.median < target ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
  int lines = 100'000, runs = 20;
  bool strict = false;
  std::string keep;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--lines" && i + 1 < argc) {
      lines = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--keep" && i + 1 < argc) {
      keep = argv[++i];
    } else if (a == "--strict") {
      strict = true;
    } else {
      std::cerr << "usage: stats_bench [--lines N] [--runs N] [--keep DIR] [--strict]\n";
      return 2;
    }
  }
  std::filesystem::path dir;
  if (keep.empty()) {
    char pattern[] = "/tmp/morvane-stats-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
      std::perror("mkdtemp");
      return 1;
    }
    dir = pattern;
  } else {
    dir = keep;
    std::filesystem::create_directories(dir);
  }
  const std::string record = (dir / "vx.rec").string();
  const std::string db = stats::databasePathFor(record);
  std::filesystem::remove(db);
  std::filesystem::remove(db + "-wal");
  std::filesystem::remove(db + "-shm");
  std::ofstream(record) << "1 3600\n";
  std::filesystem::copy_file(std::string(MORVANE_SOURCE_DIR) + "/data/uk.key", dir / "uk.key",
                             std::filesystem::copy_options::overwrite_existing);

  std::mt19937 random(12345);
  bool met = true;
  std::printf("Statistics benchmark (%s)\n", db.c_str());

  // 1. Writes on a new database: the first line makes the schema.
  Spread fresh;
  {
    stats::Store store(db);
    fresh = lineWrites(store, random, 1000, kNow - 1000);
    if (store.failed()) {
      std::cerr << store.warning() << "\n";
      return 1;
    }
  }
  printSpread("line-end write, new database (1000 lines)", fresh, kWriteTargetMs);
  met = met && fresh.median < kWriteTargetMs;

  // 2. The generator: the rest of the lines over about 400 days, a few
  // hundred a day, written as the tutor writes them.
  const auto generating = Clock::now();
  {
    stats::Store store(db);
    const int rest = std::max(0, lines - 1000);
    for (int i = 0; i < rest; ++i) {
      const int64_t when =
          kNow - 400 * 86400 + static_cast<int64_t>(i) * (400 * 86400) / std::max(rest, 1);
      store.recordLine(generatedLine(random, when));
    }
    if (store.failed()) {
      std::cerr << store.warning() << "\n";
      return 1;
    }
  }
  const double generatedSeconds = msSince(generating) / 1000.0;
  const auto size = std::filesystem::file_size(db);
  std::printf("  generated %d lines in %.1f s (database %.1f MB)\n", lines, generatedSeconds,
              static_cast<double>(size) / 1e6);

  // 3. Writes on the large database.
  Spread large;
  {
    stats::Store store(db);
    large = lineWrites(store, random, 1000, kNow);
  }
  const std::string largeLabel = "line-end write, database of " + std::to_string(lines) + " lines";
  printSpread(largeLabel.c_str(), large, kWriteTargetMs);
  met = met && large.median < kWriteTargetMs;

  // 4. The statistics screen, from the call to the key wait, on the
  // scripted backend: template, record, every query and the drawing.
  std::vector<double> opens;
  double first = 0;
  const std::vector<std::string> args = {(dir / "vx.txt").string(), (dir / "vxcourse.txt").string(),
                                         (dir / "uk.key").string(), record};
  for (int i = 0; i < runs + 1; ++i) {
    resetKeyTable();
    ScriptedConsole console;
    const auto start = Clock::now();
    try {
      runStatsScreen(args);  // no key: it ends at the wait
    } catch (const ScriptEnd&) {
    }
    const double ms = msSince(start);
    if (i == 0) {
      first = ms;
    } else {
      opens.push_back(ms);
    }
  }
  const Spread screen = spreadOf(opens);
  const std::string screenLabel = "statistics screen opening, " + std::to_string(lines) + " lines";
  printSpread(screenLabel.c_str(), screen, kScreenTargetMs);
  std::printf("  (the first opening, cold: %.3f ms)\n", first);
  met = met && screen.median < kScreenTargetMs;

  if (keep.empty()) std::filesystem::remove_all(dir);
  return strict && !met ? 1 : 0;
}
