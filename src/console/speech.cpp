#include "console/speech.h"

#include <pthread.h>

#include <algorithm>
#include <csignal>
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

}  // namespace

Speaker::Speaker(SpeechOpener open, std::FILE* log, Mode mode)
    : open_(std::move(open)), log_(log, closeLog), mode_(mode) {
  latencies_.reserve(1024);
  if (mode_ == direct) {
    openBackend();
    return;
  }
  const SignalsBlocked blocked;
  thread_ = std::thread([this] { work(); });
}

Speaker::~Speaker() {
  if (mode_ == threaded) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  // The back end goes before the log closes, on the thread that ends last.
  backend_.reset();
}

void Speaker::openBackend() {
  std::string why;
  if (open_) {
    backend_ = open_(why);
    if (backend_ == nullptr && why.empty()) why = "no speech is possible";
  }
  const std::lock_guard<std::mutex> lock(mutex_);
  opened_ = true;
  why_ = std::move(why);
}

void Speaker::say(std::string text, bool cut, uint32_t ms,
                  std::optional<Clock::time_point> keyArrival) {
  // One message is one line of the log.
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  Message m{std::move(text), cut, ms, keyArrival};
  if (mode_ == direct) {
    std::deque<Message> batch;
    batch.push_back(std::move(m));
    pass(batch);
    return;
  }
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(m));
  }
  wake_.notify_one();
}

void Speaker::work() {
  openBackend();
  drained_.notify_all();
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) break;  // stopping, with everything said
    std::deque<Message> batch;
    batch.swap(queue_);
    busy_ = true;
    lock.unlock();
    pass(batch);
    lock.lock();
    busy_ = false;
    drained_.notify_all();
  }
  drained_.notify_all();
}

void Speaker::pass(std::deque<Message>& batch) {
  speakBatch(batch);
  // The log after the speech, so that a slow disk holds up no hand-over.
  if (log_ != nullptr) {
    for (const Message& m : batch) std::fprintf(log_.get(), "%u\t%s\n", m.ms, m.text.c_str());
    std::fflush(log_.get());
  }
}

void Speaker::speakBatch(const std::deque<Message>& batch) {
  if (backend_ == nullptr) return;
  // What a later cut-off would silence at once is not begun at all.
  size_t first = 0;
  bool cut = false;
  for (size_t i = 0; i < batch.size(); ++i) {
    if (batch[i].cut) {
      first = i;
      cut = true;
    }
  }
  if (cut) backend_->cancel();
  for (size_t i = first; i < batch.size(); ++i) {
    const Message& m = batch[i];
    if (m.keyArrival && latencies_.size() < kMaxLatencies) {
      const auto us =
          std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - *m.keyArrival);
      latencies_.push_back(static_cast<uint64_t>(std::max<int64_t>(0, us.count())));
    }
    backend_->speak(m.text);
  }
}

void Speaker::drain() {
  if (mode_ == direct) return;
  std::unique_lock<std::mutex> lock(mutex_);
  drained_.wait(lock, [this] { return (queue_.empty() && !busy_ && opened_) || stopping_; });
}

std::string Speaker::why() {
  drain();
  const std::lock_guard<std::mutex> lock(mutex_);
  return why_;
}

SpeechLatency Speaker::latency() {
  drain();
  const std::lock_guard<std::mutex> lock(mutex_);
  SpeechLatency l;
  if (latencies_.empty()) return l;
  std::vector<uint64_t> sorted = latencies_;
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
