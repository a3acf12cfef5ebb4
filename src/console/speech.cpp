#include "console/speech.h"

#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

#include "console/console.h"

namespace {

// Enough for hours of typing; later hand-overs are not measured.
constexpr size_t kMaxLatencies = 200'000;

int closeLog(std::FILE* f) { return f != nullptr ? std::fclose(f) : 0; }

// The speech thread and the threads the speech libraries start from it must
// never take the terminal's signals (Ctrl-C, a resize, Ctrl-Z): those belong
// to the thread that waits for keys.
class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before_);
  }
  ~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t before_;
};

struct Message {
  std::string text;
  bool cut;
  uint32_t ms;
  std::optional<Speaker::Clock::time_point> keyArrival;
};

using Batch = std::deque<Message>;

// Speaks a batch: what a later cut-off would silence at once is not begun
// at all. Returns the hand-over times of the messages that answer a key.
void speakBatch(SpeechBackend& backend, const Batch& batch, std::vector<uint64_t>& latencies) {
  size_t first = 0;
  bool cut = false;
  for (size_t i = 0; i < batch.size(); ++i) {
    if (batch[i].cut) {
      first = i;
      cut = true;
    }
  }
  if (cut) backend.cancel();
  for (size_t i = first; i < batch.size(); ++i) {
    const Message& m = batch[i];
    if (m.keyArrival) {
      const auto us = std::chrono::duration_cast<std::chrono::microseconds>(Speaker::Clock::now() -
                                                                            *m.keyArrival);
      latencies.push_back(static_cast<uint64_t>(std::max<int64_t>(0, us.count())));
    }
    backend.speak(m.text);
  }
}

// One line for standard error, whatever a library's own text holds.
std::string oneLine(std::string reason) {
  for (char& c : reason)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  while (!reason.empty() && reason.back() == ' ') reason.pop_back();
  return reason.empty() ? "can not speak" : reason;
}

std::string millisText(std::chrono::milliseconds ms) {
  if (ms.count() % 1000 == 0) return std::to_string(ms.count() / 1000) + " s";
  return std::to_string(ms.count()) + " ms";
}

}  // namespace

// A back end on a thread of its own. Its fields are guarded by the
// speaker's mutex; the thread holds the voice and the state, so that a
// voice given up while its back end hangs can be left to itself.
struct Speaker::Voice {
  std::string name;
  std::condition_variable wake;
  Batch pending;  // to be handed over
  bool opened = false;
  bool failed = false;
  bool stop = false;  // also: given up
  bool ended = false;
  std::string reason;
  // While the thread is in the back end: since when, and for how long it may be.
  std::optional<Clock::time_point> callSince;
  Clock::duration callLimit{};
};

struct Speaker::State {
  std::mutex mutex;
  std::condition_variable wake;     // the speaker's thread
  std::condition_variable changed;  // those who wait for it
  Batch queue;
  bool busy = false;
  bool stopping = false;
  bool done = false;
  bool finished = false;

  SpeechLimits limits;
  std::vector<SpeechWay> ways;
  size_t nextWay = 0;
  bool named = true;
  std::shared_ptr<Voice> voice;
  uint64_t voiceEvents = 0;  // a call of the voice begun
  std::string why;           // the ways that did not speak
  std::string stalled;       // those of them that took too long
  bool silent = false;       // every way tried, none speaks

  std::unique_ptr<std::FILE, int (*)(std::FILE*)> log{nullptr, closeLog};
  std::string logError;
  std::vector<uint64_t> latencies;

  // Direct mode: the one back end, on the caller's thread.
  std::unique_ptr<SpeechBackend> backend;

  void addReason(const std::string& name, const std::string& reason) {
    if (!why.empty()) why += "; ";
    why += named ? name + ": " + reason : reason;
  }

  void writeLog(const Batch& batch) {
    if (log == nullptr) return;
    bool ok = true;
    for (const Message& m : batch)
      ok = ok && std::fprintf(log.get(), "%u\t%s\n", m.ms, m.text.c_str()) >= 0;
    ok = ok && std::fflush(log.get()) == 0;
    if (!ok) failLog();
  }

  void failLog() {
    if (logError.empty()) logError = std::strerror(errno);
    log.reset();
  }

  void closeTheLog() {
    std::FILE* f = log.release();
    if (f != nullptr && std::fclose(f) != 0 && logError.empty()) logError = std::strerror(errno);
  }

  void keepLatencies(const std::vector<uint64_t>& taken) {
    for (const uint64_t us : taken)
      if (latencies.size() < kMaxLatencies) latencies.push_back(us);
  }
};

namespace {

void voiceWork(const std::shared_ptr<Speaker::State>& state,
               const std::shared_ptr<Speaker::Voice>& voice, const SpeechOpener& open) {
  std::string reason;
  std::unique_ptr<SpeechBackend> backend;
  try {
    backend = open(reason);
  } catch (const std::exception& e) {
    reason = e.what();
  }
  std::unique_lock<std::mutex> lock(state->mutex);
  voice->callSince.reset();
  if (backend == nullptr) {
    voice->failed = true;
    voice->ended = true;
    voice->reason = oneLine(reason);
    state->wake.notify_one();
    state->changed.notify_all();
    return;
  }
  voice->opened = true;
  voice->callLimit = state->limits.call;
  state->changed.notify_all();
  std::vector<uint64_t> latencies;
  for (;;) {
    voice->wake.wait(lock, [&] { return voice->stop || !voice->pending.empty(); });
    if (voice->stop) break;
    Batch batch;
    batch.swap(voice->pending);
    voice->callSince = Speaker::Clock::now();
    ++state->voiceEvents;
    lock.unlock();
    state->wake.notify_one();
    latencies.clear();
    speakBatch(*backend, batch, latencies);
    lock.lock();
    voice->callSince.reset();
    state->keepLatencies(latencies);
    state->changed.notify_all();
  }
  voice->callSince = Speaker::Clock::now();
  lock.unlock();
  backend.reset();
  lock.lock();
  voice->callSince.reset();
  voice->ended = true;
  state->changed.notify_all();
}

// The next way's voice on a thread of its own, with what the last one left
// unsaid; or silence when every way is tried. Called with the mutex held.
void nextVoice(const std::shared_ptr<Speaker::State>& state, Batch unsaid) {
  state->voice.reset();
  if (state->nextWay >= state->ways.size() || state->stopping) {
    state->silent = !state->ways.empty();
    state->changed.notify_all();
    return;
  }
  const SpeechWay& way = state->ways[state->nextWay++];
  auto voice = std::make_shared<Speaker::Voice>();
  voice->name = way.name;
  voice->pending = std::move(unsaid);
  voice->callSince = Speaker::Clock::now();
  voice->callLimit = state->limits.open;
  state->voice = voice;
  // The thread inherits the speaker thread's blocked signals.
  std::thread([state, voice, open = way.open] { voiceWork(state, voice, open); }).detach();
}

// Gives up the voice that failed or takes too long. Called with the mutex held.
void checkVoice(const std::shared_ptr<Speaker::State>& state) {
  const std::shared_ptr<Speaker::Voice> voice = state->voice;
  if (voice == nullptr) return;
  if (voice->failed) {
    state->addReason(voice->name, voice->reason);
    nextVoice(state, std::move(voice->pending));
    return;
  }
  if (voice->callSince && Speaker::Clock::now() - *voice->callSince >= voice->callLimit) {
    const auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(voice->callLimit);
    const std::string reason =
        (voice->opened ? "stopped answering for " : "did not answer within ") + millisText(limit);
    state->addReason(voice->name, reason);
    if (!state->stalled.empty()) state->stalled += "; ";
    state->stalled += voice->name + ": " + reason;
    voice->stop = true;
    nextVoice(state, std::move(voice->pending));
  }
}

void speakerWork(const std::shared_ptr<Speaker::State>& state) {
  std::unique_lock<std::mutex> lock(state->mutex);
  nextVoice(state, {});
  for (;;) {
    const uint64_t seen = state->voiceEvents;
    const auto ready = [&] {
      return state->stopping || !state->queue.empty() || state->voiceEvents != seen ||
             (state->voice != nullptr && state->voice->failed);
    };
    const std::shared_ptr<Speaker::Voice> voice = state->voice;
    if (voice != nullptr && voice->callSince) {
      state->wake.wait_until(lock, *voice->callSince + voice->callLimit, ready);
    } else {
      state->wake.wait(lock, ready);
    }
    checkVoice(state);
    if (!state->queue.empty()) {
      Batch batch;
      batch.swap(state->queue);
      if (state->voice != nullptr) {
        for (const Message& m : batch) state->voice->pending.push_back(m);
        state->voice->wake.notify_one();
      }
      state->busy = true;
      lock.unlock();
      state->writeLog(batch);
      lock.lock();
      state->busy = false;
      state->changed.notify_all();
      continue;
    }
    if (state->stopping) break;
  }
  if (const std::shared_ptr<Speaker::Voice> voice = state->voice) {
    if (!voice->opened) {
      state->addReason(voice->name, "did not answer before the end");
      state->silent = true;
    }
    voice->stop = true;
    voice->wake.notify_one();
  }
  lock.unlock();
  state->closeTheLog();
  lock.lock();
  state->done = true;
  state->changed.notify_all();
}

// Whether every message said so far is logged and handed over, or can not be.
bool caughtUp(const Speaker::State& state) {
  if (state.done || state.finished) return true;
  if (!state.queue.empty() || state.busy) return false;
  if (state.voice == nullptr) return state.silent || state.ways.empty() || state.nextWay > 0;
  const Speaker::Voice& v = *state.voice;
  return v.opened && v.pending.empty() && !v.callSince;
}

}  // namespace

Speaker::Speaker(std::vector<SpeechWay> ways, std::FILE* log, Mode mode, SpeechLimits limits)
    : mode_(mode), state_(std::make_shared<State>()) {
  state_->limits = limits;
  state_->ways = std::move(ways);
  state_->named = !(state_->ways.size() == 1 && state_->ways.front().name.empty());
  state_->log.reset(log);
  state_->latencies.reserve(1024);
  if (mode_ == direct) {
    openDirect();
    return;
  }
  const SignalsBlocked blocked;
  std::thread([state = state_] { speakerWork(state); }).detach();
}

Speaker::Speaker(SpeechOpener open, std::FILE* log, Mode mode)
    : Speaker(open ? std::vector<SpeechWay>{{"", std::move(open)}} : std::vector<SpeechWay>{}, log,
              mode) {}

Speaker::~Speaker() { finish(); }

void Speaker::openDirect() {
  State& s = *state_;
  for (const SpeechWay& way : s.ways) {
    std::string reason;
    s.backend = way.open(reason);
    if (s.backend != nullptr) return;
    s.addReason(way.name, oneLine(reason));
  }
  s.silent = !s.ways.empty();
}

void Speaker::say(std::string text, bool cut, uint32_t ms,
                  std::optional<Clock::time_point> keyArrival) {
  // One message is one line of the log.
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  Message m{std::move(text), cut, ms, keyArrival};
  if (mode_ == direct) {
    if (state_->finished) return;
    Batch batch;
    batch.push_back(std::move(m));
    std::vector<uint64_t> latencies;
    if (state_->backend != nullptr) speakBatch(*state_->backend, batch, latencies);
    state_->keepLatencies(latencies);
    state_->writeLog(batch);
    return;
  }
  {
    const std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->stopping) return;
    state_->queue.push_back(std::move(m));
  }
  state_->wake.notify_one();
}

bool Speaker::drain(std::optional<Clock::duration> limit) {
  if (mode_ == direct) return true;
  std::unique_lock<std::mutex> lock(state_->mutex);
  const auto ready = [this] { return caughtUp(*state_); };
  if (!limit) {
    state_->changed.wait(lock, ready);
    return true;
  }
  return state_->changed.wait_for(lock, *limit, ready);
}

void Speaker::finish() {
  State& s = *state_;
  if (mode_ == direct) {
    if (s.finished) return;
    s.finished = true;
    s.backend.reset();
    s.closeTheLog();
    return;
  }
  std::unique_lock<std::mutex> lock(s.mutex);
  if (s.finished) return;
  s.finished = true;
  s.stopping = true;
  s.wake.notify_one();
  const auto deadline = Clock::now() + s.limits.leave;
  s.changed.wait_until(lock, deadline, [&] { return s.done; });
  if (!s.done) return;
  if (const std::shared_ptr<Voice> voice = s.voice)
    s.changed.wait_until(lock, deadline, [&] { return voice->ended; });
}

std::string Speaker::why() {
  drain();
  const std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->silent ? state_->why : std::string();
}

std::string Speaker::stalled() {
  const std::lock_guard<std::mutex> lock(state_->mutex);
  if (state_->stalled.empty() || state_->silent || state_->voice == nullptr) return {};
  return state_->stalled + "; spoke with " + state_->voice->name;
}

std::string Speaker::logError() {
  const std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->logError;
}

SpeechLatency Speaker::latency() {
  drain();
  const std::lock_guard<std::mutex> lock(state_->mutex);
  SpeechLatency l;
  const std::vector<uint64_t>& latencies = state_->latencies;
  if (latencies.empty()) return l;
  std::vector<uint64_t> sorted = latencies;
  std::sort(sorted.begin(), sorted.end());
  l.count = sorted.size();
  l.maxUs = sorted.back();
  uint64_t sum = 0;
  for (const uint64_t v : sorted) sum += v;
  l.meanUs = sum / sorted.size();
  l.medianUs = sorted[sorted.size() / 2];
  l.p99Us = sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
  return l;
}

namespace speech {
namespace {
Speaker* current = nullptr;
int64_t startMs = 0;
std::optional<Speaker::Clock::time_point> lastKey;

int64_t platformMs() {
  const ClockReading now = clockNow();
  return int64_t{now.seconds} * 1000 + now.millis;
}
}  // namespace

void attach(Speaker& s) {
  current = &s;
  startMs = console::attached() ? platformMs() : 0;
  lastKey.reset();
}

void detach() { current = nullptr; }

bool on() { return current != nullptr; }

void keyArrived() {
  if (current != nullptr) lastKey = Speaker::Clock::now();
}

void say(std::string_view text, Cut cut) {
  if (current == nullptr || text.empty()) return;
  const int64_t ms = console::attached() ? std::max<int64_t>(0, platformMs() - startMs) : 0;
  current->say(std::string(text), cut == Cut::yes, static_cast<uint32_t>(ms), lastKey);
}

}  // namespace speech
