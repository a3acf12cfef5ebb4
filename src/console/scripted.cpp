/*
 * Plays a script of keys, interrupts, calendar steps and actions against a simulated clock, and
 * records sounds, delays and the last screen shown. The builder calls append entries to script_;
 * reads, key tests, delays and advance take them from the front in order, once now_ has reached
 * their due time. Steps and actions are silent: they take effect as time passes and are not
 * returned as keys. The console and speech holders at the end attach their objects on construction
 * and detach them on destruction.
 */
#include "console/scripted.h"

#include <poll.h>

#include <algorithm>
#include <utility>

#include "console/console.h"

ScriptedPlatform::ScriptedPlatform() = default;

ScriptedPlatform& ScriptedPlatform::key(int code, uint32_t afterMs) {
  script_.push_back({Entry::Key, code & 0xFF, afterMs});
  return *this;
}

ScriptedPlatform& ScriptedPlatform::extended(int scanCode, uint32_t afterMs) {
  script_.push_back({Entry::Key, 0, afterMs});
  // The scan code has no delay of its own, so it can be read at once after the 0.
  script_.push_back({Entry::Key, scanCode & 0xFF, 0});
  return *this;
}

ScriptedPlatform& ScriptedPlatform::type(std::string_view text, uint32_t afterMs) {
  // The delay applies to each character, not to the text as a whole. The cast keeps bytes above
  // 127 from becoming negative codes.
  for (char c : text) key(static_cast<uint8_t>(c), afterMs);
  return *this;
}

ScriptedPlatform& ScriptedPlatform::interrupt(int signal, uint32_t afterMs) {
  script_.push_back({Entry::Interrupt, signal, afterMs});
  return *this;
}

ScriptedPlatform& ScriptedPlatform::stepCalendar(int64_t ms, uint32_t afterMs) {
  script_.push_back({Entry::Step, 0, afterMs, ms});
  return *this;
}

ScriptedPlatform& ScriptedPlatform::action(std::function<void()> what, uint32_t afterMs) {
  script_.push_back({Entry::Action, 0, afterMs, 0, std::move(what)});
  return *this;
}

ScriptedPlatform& ScriptedPlatform::news(std::function<void()> what, uint32_t afterMs) {
  // The final true marks the action as news: running it sets acted_, which makes readCodeOrReady
  // allow real time for the descriptor to become readable.
  script_.push_back({Entry::Action, 0, afterMs, 0, std::move(what), true});
  return *this;
}

void ScriptedPlatform::advance(uint64_t ms) {
  now_ += ms;
  // Only steps and actions are run here; a due key or interrupt stays in the script for the next
  // call that looks for it.
  takeDueSilent();
}

ScriptedPlatform& ScriptedPlatform::randoms(std::vector<int> values) {
  randoms_.insert(randoms_.end(), values.begin(), values.end());
  return *this;
}

std::vector<std::pair<unsigned, unsigned>> ScriptedPlatform::tones() const {
  std::vector<std::pair<unsigned, unsigned>> out;
  for (size_t i = 0; i < events_.size(); ++i) {
    if (events_[i].kind != Event::Tone) continue;
    unsigned length = 0;
    // A tone lasts until the next silence: sounded at 100 and silenced at 150, it gives 50. One
    // that is never silenced keeps length 0.
    for (size_t j = i + 1; j < events_.size(); ++j) {
      if (events_[j].kind == Event::Silence) {
        length = static_cast<unsigned>(events_[j].at - events_[i].at);
        break;
      }
    }
    out.emplace_back(events_[i].value, length);
  }
  return out;
}

std::vector<unsigned> ScriptedPlatform::delays() const {
  std::vector<unsigned> out;
  for (const auto& e : events_)
    if (e.kind == Event::Delay) out.push_back(e.value);
  return out;
}

void ScriptedPlatform::takeDueSilent() {
  while (!script_.empty() && silent(script_.front()) && dueAt(script_.front()) <= now_) {
    // The entry leaves the queue before its function runs, so a function that adds entries or
    // advances time does not meet it again.
    Entry e = std::move(script_.front());
    script_.pop_front();
    // The world's events keep the script's own timing: what follows them is
    // due after their time, not after the moment the program noticed them.
    lastTaken_ = dueAt(e);
    if (e.kind == Entry::Step) {
      calendarStepMs_ += e.stepMs;
    } else {
      e.what();
      acted_ = acted_ || e.news;
    }
  }
}

void ScriptedPlatform::raiseDueInterrupt() {
  // Silent entries standing before an interrupt must go first, or they would hide it from the test
  // of the front entry.
  takeDueSilent();
  if (!script_.empty() && script_.front().kind == Entry::Interrupt &&
      dueAt(script_.front()) <= now_) {
    const int signal = script_.front().code;
    lastTaken_ = now_;
    // Removed before the throw, so the same interrupt is not raised again by a wait during
    // unwinding.
    script_.pop_front();
    throw Interrupted{signal};
  }
}

int ScriptedPlatform::readCode() {
  // A blocking read lets time run on to the next entry, whatever it is.
  for (;;) {
    // With nothing left in the script a blocking read could never finish, so it ends by exception.
    if (script_.empty()) throw ScriptEnd{};
    if (dueAt(script_.front()) > now_) now_ = dueAt(script_.front());
    if (!silent(script_.front())) break;
    takeDueSilent();
  }
  // The front entry is now a due key or interrupt. An interrupt throws here, so what is taken
  // below is a key.
  raiseDueInterrupt();
  const Entry e = std::move(script_.front());
  script_.pop_front();
  lastTaken_ = now_;
  return e.code;
}

int ScriptedPlatform::readCodeUntil(int64_t deadlineMs) {
  const int64_t start = millisOf(clock());
  // Turns a clock reading into the scale of now_: with the clock at 5000, a deadline of 5200 and
  // now_ at 300, the result is 500. A past deadline becomes now_, so a key already due is still
  // taken.
  const uint64_t deadline = now_ + static_cast<uint64_t>(std::max<int64_t>(deadlineMs - start, 0));
  for (;;) {
    if (script_.empty()) throw ScriptEnd{};
    const Entry& next = script_.front();
    // An entry due exactly at the deadline still counts as in time.
    if (dueAt(next) > deadline) break;
    if (!silent(next)) return readCode();
    now_ = std::max(now_, dueAt(next));
    takeDueSilent();
  }
  now_ = deadline;
  raiseDueInterrupt();
  return kNoKey;
}

int ScriptedPlatform::readCodeOrReady(int fd, int64_t deadlineMs) {
  const int64_t start = millisOf(clock());
  const uint64_t deadline = now_ + static_cast<uint64_t>(std::max<int64_t>(deadlineMs - start, 0));
  const auto readable = [&](int waitMs) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, waitMs) > 0;
  };
  for (;;) {
    if (script_.empty()) throw ScriptEnd{};
    const Entry& next = script_.front();
    const bool due = dueAt(next) <= now_;
    // A key or interrupt already due wins over a readable descriptor; one that lies ahead is taken
    // only after the descriptor has been tried.
    if (!silent(next) && due) return readCode();
    // Real time is given only after the world did something and before
    // the script's time moves on.
    const bool ready = readable(due || !acted_ ? 0 : readyWaitMs_);
    // Cleared after each try, so one piece of news earns one real wait and later rounds merely
    // look.
    acted_ = false;
    if (ready) {
      raiseDueInterrupt();
      return kReady;
    }
    if (dueAt(next) > deadline) break;
    if (!silent(next)) return readCode();
    now_ = std::max(now_, dueAt(next));
    takeDueSilent();
  }
  now_ = deadline;
  raiseDueInterrupt();
  return kNoKey;
}

bool ScriptedPlatform::keyWaiting() {
  raiseDueInterrupt();
  // Due silent entries are gone and a due interrupt has thrown, so a due front entry can only be a
  // key. An empty script gives false here, not ScriptEnd.
  return !script_.empty() && dueAt(script_.front()) <= now_;
}

void ScriptedPlatform::soundOn(unsigned hz) { events_.push_back({Event::Tone, hz, now_}); }
void ScriptedPlatform::soundOff() { events_.push_back({Event::Silence, 0, now_}); }
void ScriptedPlatform::bell() { events_.push_back({Event::Bell, 0, now_}); }

void ScriptedPlatform::delay(unsigned ms) {
  events_.push_back({Event::Delay, ms, now_});
  now_ += ms;
  // Checked after the full delay: an interrupt due 20 ms into a delay of 50 is raised with the
  // clock already 50 ms on.
  raiseDueInterrupt();
}

ClockReading ScriptedPlatform::clock() {
  // The calendar step is left out, so stepCalendar cannot disturb a measured duration.
  const int64_t t = clockMs_ + static_cast<int64_t>(now_);
  return {static_cast<int32_t>(t / 1000), static_cast<uint16_t>(t % 1000)};
}

int64_t ScriptedPlatform::calendarSeconds() {
  // Built on the same now_ as the clock, plus the steps taken so far. A total of -1500 ms gives -2
  // seconds.
  const int64_t t = epochMs_ + calendarStepMs_ + static_cast<int64_t>(now_);
  // Whole seconds, rounded down also for a calendar stepped before 1970.
  return t >= 0 ? t / 1000 : -((-t + 999) / 1000);
}

void ScriptedPlatform::seedRandom(unsigned seed) {
  seed_ = seed;
  lcg_ = seed;
}

int ScriptedPlatform::random() {
  // Prepared values come first, exactly as given and whatever the seed. Once they run out, the
  // generator below yields 0..32767, the same sequence for the same seed.
  if (!randoms_.empty()) {
    const int r = randoms_.front();
    randoms_.pop_front();
    return r;
  }
  lcg_ = lcg_ * 1103515245u + 12345u;
  return static_cast<int>((lcg_ >> 16) & 0x7FFF);
}

void ScriptedPlatform::present(const Screen& screen) {
  ++presents_;
  // A copy, so it keeps what was shown when drawing goes on.
  lastPresented_ = screen;
}

ScriptedConsole::ScriptedConsole() {
  // Starts from a fresh screen, so nothing drawn under an earlier console remains.
  console::screen() = Screen{};
  console::attach(platform_);
}

ScriptedConsole::~ScriptedConsole() { console::detach(); }

RecordedSpeech::RecordedSpeech(Speaker::Mode mode, std::FILE* log)
    : speaker_(
          [this](std::string&) -> std::unique_ptr<SpeechBackend> {
            auto backend = std::make_unique<RecordingSpeech>();
            // A borrowed pointer, noted before ownership passes to the speaker with the returned
            // unique_ptr.
            backend_ = backend.get();
            return backend;
          },
          log, mode) {
  speech::attach(speaker_);
}

// Detaches while speaker_ still exists, since members are destroyed after this body.
RecordedSpeech::~RecordedSpeech() { speech::detach(); }

const std::vector<std::string>& RecordedSpeech::said() {
  // The speaker is drained before the record is read, so the order of these two calls matters.
  speaker_.drain();
  return backend_->said();
}
