#include "pty_runs.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>

#include "pty_child.h"
#include "terminal_output.h"

namespace bench {
namespace {

constexpr int64_t kMs = 1'000'000;
constexpr int64_t kSecond = 1'000'000'000;
constexpr const char* kPrompt = "Press any key ...";

int64_t usSince(int64_t from, int64_t to) { return to < 0 ? -1 : (to - from) / 1000; }
// Nanoseconds as the milliseconds and seconds a figure is given in.
double msOf(int64_t ns) { return static_cast<double>(ns) / 1e6; }
double secondsOf(int64_t ns) { return static_cast<double>(ns) / 1e9; }

KeyFigures answerFigures(const PtyChild& child, size_t begin, size_t end, int64_t sentNs,
                         const std::string& expect) {
  const Answer a = answerOf(child.output(), child.chunks(), begin, end, kQuietNs);
  KeyFigures k;
  k.expectMet = expect.empty() || showsText(a.text, expect);
  k.firstUs = usSince(sentNs, a.firstNs);
  k.burstEndUs = usSince(sentNs, a.burstEndNs);
  k.lastUs = usSince(sentNs, a.lastNs);
  k.burstBytes = a.burstBytes;
  k.bytes = a.bytes;
  k.erases = erasesDisplay(a.text);
  k.answer = std::string(a.text);
  return k;
}

IdleFigures measureIdle(PtyChild& child, int seconds) {
  IdleFigures f;
  const ChildCpu before = child.cpu();
  const size_t bytesBefore = child.output().size();
  const int64_t t0 = nowNs();
  child.pumpUntil(t0 + seconds * kSecond);
  const ChildCpu after = child.cpu();
  const int64_t t1 = nowNs();
  f.seconds = secondsOf(t1 - t0);
  if (before.runNs >= 0 && after.runNs >= 0)
    f.cpuMsPerS = msOf(after.runNs - before.runNs) / f.seconds;
  if (before.ticks >= 0 && after.ticks >= 0) {
    f.tickCpuMsPerS = static_cast<double>(after.ticks - before.ticks) * 1000.0 /
                      static_cast<double>(sysconf(_SC_CLK_TCK)) / f.seconds;
  }
  f.bytesPerS = static_cast<double>(child.output().size() - bytesBefore) / f.seconds;
  return f;
}

// Sends one key at the first free moment and takes its answer, which is to
// show the expected text (if any). Output that comes while no key is
// pending is a blink: its moment keeps the rhythm in step.
KeyFigures sendKey(PtyChild& child, blinkRhythm& rhythm, uint8_t code, const std::string& expect,
                   int parity = -1) {
  // What came while the peers were typed at waited unread: the moment it is
  // read now is not the moment of its blink, so it leaves the rhythm alone.
  child.takeWaiting();
  for (;;) {
    const size_t before = child.chunks().size();
    child.pumpUntil(rhythm.slot(nowNs(), parity));
    child.takeWaiting();
    if (child.chunks().size() == before) break;
    if (rhythm.known()) rhythm.phaseNs = child.chunks()[before].atNs % rhythm.periodNs;
  }
  const size_t begin = child.chunks().size();
  const int64_t sent = child.send(code);
  child.pumpUntil(sent + kKeyWindowNs);
  child.pumpUntilQuiet(kQuietNs, sent + 2 * kSecond);
  const int64_t closed = nowNs();
  KeyFigures k = answerFigures(child, begin, child.chunks().size(), sent, expect);
  k.code = code;
  k.nearBlink = rhythm.crosses(sent, closed);
  return k;
}

// A new screen may start its blinking afresh: the next blink after it sets
// the rhythm's moment again.
void catchUpWithBlink(PtyChild& child, blinkRhythm& rhythm) {
  if (!rhythm.known()) return;
  const size_t from = child.chunks().size();
  child.pumpUntil(nowNs() + rhythm.periodNs + 30 * kMs);
  if (child.chunks().size() > from) rhythm.phaseNs = child.chunks()[from].atNs % rhythm.periodNs;
}

// The end of the burst that holds the chunk at index i.
int64_t burstEndFrom(const std::vector<Chunk>& chunks, size_t i, int64_t quietNs) {
  while (i + 1 < chunks.size() && chunks[i + 1].atNs - chunks[i].atNs < quietNs) ++i;
  return chunks[i].atNs;
}

// Waits until the output shows text; the index of the chunk that completed it.
std::optional<size_t> waitForText(PtyChild& child, const std::string& text, int64_t deadline) {
  while (nowNs() < deadline && !child.outputClosed()) {
    const size_t before = child.chunks().size();
    child.pumpUntil(std::min(deadline, nowNs() + kMs));
    if (child.chunks().size() != before && showsText(child.output(), text)) {
      // The chunk that completed it: the first from which the text is there.
      for (size_t i = before; i < child.chunks().size(); ++i) {
        if (showsText(std::string_view(child.output()).substr(0, child.chunks()[i].end), text))
          return i;
      }
      return child.chunks().size() - 1;
    }
  }
  return std::nullopt;
}

}  // namespace

int64_t blinkRhythm::offset(int64_t t) const {
  return ((t - phaseNs) % periodNs + periodNs) % periodNs;
}

int64_t blinkRhythm::slot(int64_t t, int parity) const {
  if (!known()) return t;
  const int64_t room = kKeyWindowNs + 10 * kMs;
  const auto free = [&](int64_t from) {
    const int64_t off = offset(from);
    if (off < kGuardNs) return from + kGuardNs - off;
    if (off > periodNs - room) return from + (periodNs - off) + kGuardNs;
    return from;
  };
  const int64_t s = free(t);
  // Which stretch between blinks s lies in, counted from the phase.
  const int64_t stretch = (s - phaseNs - offset(s)) / periodNs;
  if (parity < 0 || (stretch % 2 + 2) % 2 == parity) return s;
  return free(s - offset(s) + periodNs);
}

bool blinkRhythm::crosses(int64_t from, int64_t to) const {
  if (!known()) return false;
  return (from - phaseNs) / periodNs != (to - phaseNs) / periodNs;
}

blinkRhythm learnRhythm(const std::vector<int64_t>& starts) {
  blinkRhythm r;
  if (starts.size() < 3) return r;
  // The mean over the whole span: a blink is late by a little now and then,
  // never early, and a period wrong by a millisecond would drift.
  const double mean =
      static_cast<double>(starts.back() - starts.front()) / static_cast<double>(starts.size() - 1);
  const int64_t period = static_cast<int64_t>(std::llround(mean / 1e6)) * kMs;
  // Too quick a blink leaves no room for a key's window; then keys are sent
  // regardless and any overlap is marked.
  if (period < kKeyWindowNs + 10 * kMs + blinkRhythm::kGuardNs || period > 2 * kSecond) return r;
  r.periodNs = period;
  r.phaseNs = starts.back() % period;
  return r;
}

namespace {

struct PeerRun {
  const PeerProgram* peer = nullptr;
  std::unique_ptr<PtyChild> child;
  RunFigures run;
  size_t nextKey = 0;
  bool started = false;
};

// Starts a peer and waits until it takes keys; its start-up figures are
// timed as the tutor's are.
void startPeer(PeerRun& p, const Fixture& fixture, int cpu) {
  p.run.program = p.peer->program;
  try {
    PtyChild::Options options{p.peer->program, p.peer->args, fixture.dir};
    options.cpu = cpu;
    p.child = std::make_unique<PtyChild>(options);
  } catch (const std::exception& e) {
    p.run.problems.push_back(e.what());
    return;
  }
  PtyChild& child = *p.child;
  const int64_t start = child.startedNs();
  const auto ready = waitForText(child, p.peer->ready, start + 5 * kSecond);
  if (!ready) {
    p.run.problems.push_back("\"" + p.peer->ready + "\" never showed");
    if (!child.output().empty())
      p.run.problems.push_back("output: " + visibleText(child.output()).substr(0, 200));
    return;
  }
  child.pumpUntilQuiet(10 * kMs, nowNs() + kSecond);
  p.run.firstByteMs = msOf(child.chunks().front().atNs - start);
  p.run.firstBurstMs = msOf(burstEndFrom(child.chunks(), 0, 10 * kMs) - start);
  p.run.promptMs = msOf(child.chunks()[*ready].atNs - start);
  p.run.firstFrameMs = msOf(burstEndFrom(child.chunks(), *ready, 10 * kMs) - start);
  if (p.peer->idleSeconds > 0) p.run.idle["menu"] = measureIdle(child, p.peer->idleSeconds);
  p.started = true;
}

void peerKey(PeerRun& p, const Step& s, size_t step) {
  if (!p.started || p.child->outputClosed()) return;
  uint8_t code = s.code;
  if (!p.peer->keys.empty()) {
    if (p.nextKey >= p.peer->keys.size()) return;
    code = static_cast<uint8_t>(p.peer->keys[p.nextKey++]);
  }
  blinkRhythm none;
  KeyFigures k = sendKey(*p.child, none, code, {});
  k.step = step;
  k.mode = s.mode;
  k.typing = true;
  p.run.keys.push_back(k);
}

}  // namespace

InterleavedFigures runInterleaved(const std::string& program, const Fixture& fixture,
                                  const std::vector<Step>& plan,
                                  const std::vector<PeerProgram>& peers) {
  InterleavedFigures figures;
  // The tutor and its peers on one CPU, so that a ratio between them is
  // theirs and not that of the cores they landed on.
  const Cpus cpus = pickCpus();
  const PinnedHere pinned(cpus.bench);
  std::vector<PeerRun> peerRuns(peers.size());
  for (size_t i = 0; i < peers.size(); ++i) {
    peerRuns[i].peer = &peers[i];
    startPeer(peerRuns[i], fixture, cpus.programs);
  }
  auto finish = [&]() {
    for (PeerRun& p : peerRuns) {
      if (p.child) p.run.peakKb = p.child->peakResidentKb();
      figures.peers.push_back(std::move(p.run));
    }
    return std::move(figures);
  };

  RunFigures& run = figures.tutor;
  run.program = program;
  PtyChild::Options options{program, fixture.arguments(), fixture.dir};
  options.cpu = cpus.programs;
  PtyChild child(options);
  const int64_t start = child.startedNs();

  // Start-up: the first frame is there once the prompt has arrived and the
  // output pauses (the demonstration then waits between its letters).
  const auto promptChunk = waitForText(child, kPrompt, start + 5 * kSecond);
  if (!promptChunk) {
    run.problems.push_back("the start screen's prompt never arrived");
    int status = 0;
    run.exited = child.waitExit(kSecond, status);
    run.exitStatus = status;
    if (!child.output().empty())
      run.problems.push_back("output: " + visibleText(child.output()).substr(0, 200));
    return finish();
  }
  child.pumpUntilQuiet(10 * kMs, nowNs() + kSecond);
  const auto& chunks = child.chunks();
  run.firstByteMs = msOf(chunks.front().atNs - start);
  run.firstBurstMs = msOf(burstEndFrom(chunks, 0, 10 * kMs) - start);
  run.promptMs = msOf(chunks[*promptChunk].atNs - start);
  run.firstFrameMs = msOf(burstEndFrom(chunks, *promptChunk, 10 * kMs) - start);

  // The demonstration runs for about three and a half seconds; after it the
  // start screen is left alone and its blinking prompt shows the rhythm.
  child.pumpUntil(start + 4'200 * kMs);
  const size_t quietFrom = child.chunks().size();
  child.pumpUntil(nowNs() + 1'300 * kMs);
  blinkRhythm rhythm =
      learnRhythm(burstStarts(child.chunks(), quietFrom, child.chunks().size(), kQuietNs));
  run.blinkPeriodMs = msOf(rhythm.periodNs);

  size_t typed = 0;
  for (size_t i = 0; i < plan.size(); ++i) {
    const Step& s = plan[i];
    if (child.outputClosed()) {
      run.problems.push_back("the tutor ended before step " + std::to_string(i));
      break;
    }
    if (s.kind == Step::Idle) {
      run.idle[s.idleName] = measureIdle(child, s.idleSeconds);
      continue;
    }
    if (s.kind == Step::Memory) {
      run.peakKb = child.peakResidentKb();
      continue;
    }
    // The tutor's key goes first, last or between the peers' in turn.
    const size_t turns = peerRuns.size() + 1;
    const size_t tutorTurn = s.typing ? typed % turns : 0;
    const int parity = s.typing ? static_cast<int>(typed % 2) : -1;
    typed += s.typing ? 1 : 0;
    for (size_t t = 0; s.typing && t < tutorTurn; ++t) peerKey(peerRuns[t], s, i);
    KeyFigures k = sendKey(child, rhythm, s.code, s.expect, parity);
    for (size_t t = tutorTurn; s.typing && t < peerRuns.size(); ++t) peerKey(peerRuns[t], s, i);
    k.step = i;
    k.mode = s.mode;
    k.typing = s.typing;
    if (!k.expectMet) {
      run.problems.push_back("step " + std::to_string(i) + " (" + s.mode + "): \"" + s.expect +
                             "\" did not show");
    }
    run.keys.push_back(k);
    if (!s.typing) catchUpWithBlink(child, rhythm);
  }
  int status = 0;
  run.exited = child.waitExit(5 * kSecond, status);
  run.exitStatus = run.exited ? status : -1;
  if (!run.exited) run.problems.push_back("the tutor did not end after the last key");
  return finish();
}

PeerLesson gtypistLesson(const std::vector<Step>& plan) {
  size_t keys = 0;
  for (const Step& s : plan) keys += s.kind == Step::Key && s.typing ? 1 : 0;
  // Every line ends with Enter; a few lines more than the keys need, so that
  // the test never ends (and shows its results) while the tutor still types.
  const size_t perLine = kSampleLine.size() + 1;
  const size_t lines = keys / perLine + 2;
  PeerLesson lesson;
  lesson.script = "*:BENCH\nS:" + kSampleLine + "\n";
  for (size_t i = 1; i < lines; ++i) lesson.script += " :" + kSampleLine + "\n";
  lesson.script += "X:\n";
  for (size_t i = 0; i < lines; ++i) lesson.keys += kSampleLine + "\r";
  return lesson;
}

}  // namespace bench
