#include "pace_run.h"

#include <unistd.h>

#include <algorithm>
#include <vector>

#include "pty_child.h"

namespace bench {
namespace {

constexpr int64_t kMs = 1'000'000;
constexpr int64_t kSecond = 1'000'000'000;
constexpr int kKeys = 80;

PaceSide measure(const std::string& program, const Fixture& fixture, bool pace, int idleSeconds) {
  PtyChild::Options options;
  options.program = program;
  // A long test, so that it runs through the measurement; no blinking, so
  // that the marker's and the echo's output are all there is.
  options.args = {"--test-seconds", "600", "--no-blink", "--quiet"};
  if (pace) options.args.insert(options.args.end(), {"--pace", "60"});
  for (const std::string& a : fixture.arguments()) options.args.push_back(a);
  options.workDir = fixture.dir;
  PtyChild child(options);
  child.pumpUntilQuiet(300 * kMs, nowNs() + 5 * kSecond);

  PaceSide side;
  // The first key starts the clock and the marker.
  child.send('x');
  child.pumpUntilQuiet(50 * kMs, nowNs() + kSecond);

  const ChildCpu before = child.cpu();
  const size_t bytesBefore = child.output().size();
  const int64_t t0 = nowNs();
  child.pumpUntil(t0 + idleSeconds * kSecond);
  const ChildCpu after = child.cpu();
  const double seconds = static_cast<double>(nowNs() - t0) / 1e9;
  side.bytesPerS = static_cast<double>(child.output().size() - bytesBefore) / seconds;
  if (before.runNs >= 0 && after.runNs >= 0)
    side.cpuMsPerS = static_cast<double>(after.runNs - before.runNs) / 1e6 / seconds;

  std::vector<double> echoes;
  for (int i = 0; i < kKeys; ++i) {
    child.pumpUntil(nowNs() + 30 * kMs);
    const size_t from = child.chunks().size();
    const int64_t sent = child.send(static_cast<uint8_t>('a' + i % 26));
    child.pumpUntil(sent + 40 * kMs);
    if (child.chunks().size() > from)
      echoes.push_back(static_cast<double>(child.chunks()[from].atNs - sent) / 1000.0);
  }
  std::sort(echoes.begin(), echoes.end());
  side.keys = echoes.size();
  if (!echoes.empty()) {
    side.medianEchoUs = echoes[echoes.size() / 2];
    side.p90EchoUs = echoes[echoes.size() * 9 / 10];
  }
  return side;
}

}  // namespace

PaceFigures runPace(const std::string& program, const Fixture& fixture, int idleSeconds) {
  PaceFigures f;
  f.off = measure(program, fixture, false, idleSeconds);
  f.on = measure(program, fixture, true, idleSeconds);
  return f;
}

}  // namespace bench
