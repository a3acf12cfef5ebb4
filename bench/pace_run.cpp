#include "pace_run.h"

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "pty_child.h"

namespace bench {
namespace {

constexpr int64_t kMs = 1'000'000;
constexpr int64_t kSecond = 1'000'000'000;
constexpr int kKeys = 200;

// A speed test started and left alone for `idleSeconds`: its output and
// CPU a second meanwhile. The child is left running for the keys.
std::unique_ptr<PtyChild> startAndIdle(const std::string& program, const Fixture& fixture,
                                       bool pace, int idleSeconds, int cpu, PaceSide& side) {
  PtyChild::Options options;
  options.program = program;
  options.cpu = cpu;
  // A long test, so that it runs through the measurement; no blinking, so
  // that the marker's and the echo's output are all there is.
  options.args = {"--test-seconds", "600", "--no-blink", "--quiet"};
  if (pace) options.args.insert(options.args.end(), {"--pace", "60"});
  for (const std::string& a : fixture.arguments()) options.args.push_back(a);
  options.workDir = fixture.dir;
  auto child = std::make_unique<PtyChild>(options);
  child->pumpUntilQuiet(300 * kMs, nowNs() + 5 * kSecond);

  // The first key starts the clock and the marker.
  child->send('x');
  child->pumpUntilQuiet(50 * kMs, nowNs() + kSecond);

  const ChildCpu before = child->cpu();
  const size_t bytesBefore = child->output().size();
  const int64_t t0 = nowNs();
  child->pumpUntil(t0 + idleSeconds * kSecond);
  const ChildCpu after = child->cpu();
  const double seconds = static_cast<double>(nowNs() - t0) / 1e9;
  side.bytesPerS = static_cast<double>(child->output().size() - bytesBefore) / seconds;
  if (before.runNs >= 0 && after.runNs >= 0)
    side.cpuMsPerS = static_cast<double>(after.runNs - before.runNs) / 1e6 / seconds;
  return child;
}

// One key to `child`, its echo's time in microseconds (none if no output
// came within 40 ms). The child is pumped first, so that output it held
// while the other was typed at is read and timed before the key goes.
std::optional<double> echoOfOneKey(PtyChild& child, uint8_t key) {
  child.pumpUntil(nowNs() + 30 * kMs);
  const size_t from = child.chunks().size();
  const int64_t sent = child.send(key);
  child.pumpUntil(sent + 40 * kMs);
  if (child.chunks().size() <= from) return std::nullopt;
  return static_cast<double>(child.chunks()[from].atNs - sent) / 1000.0;
}

void medians(std::vector<double>& echoes, PaceSide& side) {
  std::sort(echoes.begin(), echoes.end());
  side.keys = echoes.size();
  if (!echoes.empty()) {
    side.medianEchoUs = echoes[echoes.size() / 2];
    side.p90EchoUs = echoes[echoes.size() * 9 / 10];
  }
}

}  // namespace

PaceFigures runPace(const std::string& program, const Fixture& fixture, int idleSeconds) {
  PaceFigures f;
  // Unpinned, the core each test landed on, not the marker, set the ratio.
  const Cpus cpus = pickCpus();
  const PinnedHere pinned(cpus.bench);
  const auto off = startAndIdle(program, fixture, false, idleSeconds, cpus.programs, f.off);
  const auto on = startAndIdle(program, fixture, true, idleSeconds, cpus.programs, f.on);
  // The keys go to the two in turn, each first every other key, so that
  // what the machine does meanwhile falls on both alike.
  std::vector<double> offEchoes, onEchoes;
  for (int i = 0; i < kKeys; ++i) {
    // A blank now and then, so that no word grows to the width of the rows,
    // past which a key is not echoed and a marker's move would be timed.
    const auto key = i % 6 == 5 ? uint8_t{' '} : static_cast<uint8_t>('a' + i % 26);
    const bool offFirst = i % 2 == 0;
    PtyChild& first = offFirst ? *off : *on;
    PtyChild& second = offFirst ? *on : *off;
    const std::optional<double> a = echoOfOneKey(first, key);
    const std::optional<double> b = echoOfOneKey(second, key);
    std::vector<double>& firstEchoes = offFirst ? offEchoes : onEchoes;
    std::vector<double>& secondEchoes = offFirst ? onEchoes : offEchoes;
    if (a) firstEchoes.push_back(*a);
    if (b) secondEchoes.push_back(*b);
  }
  medians(offEchoes, f.off);
  medians(onEchoes, f.on);
  return f;
}

}  // namespace bench
