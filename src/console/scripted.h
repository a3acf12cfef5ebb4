#pragma once
// The scripted backend for tests: keys from a script, each with the
// milliseconds that pass before it, a virtual clock that the script and the
// delays advance (a monotonic clock and a calendar that the script may step
// apart), things the world does at a point of the script (a file removed,
// another tutor saving), a log of tones, delays and bells, and scripted
// random numbers. When the script runs out, the next key read raises ScriptEnd,
// which unwinds the program so that a test can look at what it left.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/platform.h"
#include "console/screen.h"
#include "console/speech.h"

struct ScriptEnd {};

class ScriptedPlatform : public Platform {
 public:
  struct Event {
    enum Kind { Tone, Silence, Delay, Bell } kind;
    unsigned value;  // Hz for Tone, ms for Delay
    uint64_t at;     // virtual ms since the script began
    bool operator==(const Event&) const = default;
  };

  ScriptedPlatform();

  // An ordinary key (code 1..255) after afterMs milliseconds.
  ScriptedPlatform& key(int code, uint32_t afterMs = 0);
  // An extended key: 0, then its scan code.
  ScriptedPlatform& extended(int scanCode, uint32_t afterMs = 0);
  // Each character of a text as a key, each afterMs after the one before.
  ScriptedPlatform& type(std::string_view text, uint32_t afterMs = 0);
  // An interrupt by signal, raised from the first wait at or after its time.
  ScriptedPlatform& interrupt(int signal, uint32_t afterMs = 0);
  // The system time is set afterMs after the entry before: calendarSeconds()
  // jumps by ms (back when negative), clock() goes on as it was.
  ScriptedPlatform& stepCalendar(int64_t ms, uint32_t afterMs = 0);
  // Something that happens outside the program afterMs after the entry
  // before, while the program waits (at a key read, a key test or a delay).
  ScriptedPlatform& action(std::function<void()> what, uint32_t afterMs = 0);
  // An action whose outcome the program hears of on a descriptor it waits
  // on (readCodeOrReady): a line stored on a server that notifies it.
  ScriptedPlatform& news(std::function<void()> what, uint32_t afterMs = 0);
  // Random numbers to give, in order; after them a fixed generator goes on.
  ScriptedPlatform& randoms(std::vector<int> values);

  // The calendar time at the script's start (default 1 700 000 000 s).
  void setEpochMs(int64_t epochMs) { epochMs_ = epochMs; }
  // The monotonic clock's reading at the script's start, in ms (default one
  // day, as on a machine started yesterday).
  void setClockMs(int64_t clockMs) { clockMs_ = clockMs; }
  uint64_t nowMs() const { return now_; }
  // Lets time pass without a wait; steps and actions that fall due happen.
  void advance(uint64_t ms);

  const std::vector<Event>& events() const { return events_; }
  // The tones sounded, as (Hz, ms between on and off).
  std::vector<std::pair<unsigned, unsigned>> tones() const;
  std::vector<unsigned> delays() const;
  // Entries of the script not yet reached: keys, interrupts, steps, actions.
  size_t keysLeft() const { return script_.size(); }
  size_t presents() const { return presents_; }
  const Screen& lastPresented() const { return lastPresented_; }
  unsigned seed() const { return seed_; }
  // Whether the tones count as heard (default: yes, like a PC speaker).
  void setCanSound(bool can) { canSound_ = can; }

  int readCode() override;
  // The clock runs on to the deadline when the next key is due after it;
  // the steps and actions due by then happen. With the script run out it
  // raises ScriptEnd, as readCode does, so a mode that redraws for ever
  // still ends.
  int readCodeUntil(int64_t deadlineMs) override;
  // As readCodeUntil, and kReady when `fd` is readable. After news (which
  // makes another thread or the network write to it) and before the clock
  // moves on, `fd` is given up to readyWaitMs of real time to become
  // readable, the virtual clock standing where it was: what the news
  // brings comes within no virtual time at all.
  int readCodeOrReady(int fd, int64_t deadlineMs) override;
  // Default 0: only a descriptor readable already counts.
  void setReadyWaitMs(int ms) { readyWaitMs_ = ms; }
  bool keyWaiting() override;
  void soundOn(unsigned hz) override;
  void soundOff() override;
  void bell() override;
  bool canSound() override { return canSound_; }
  void delay(unsigned ms) override;
  ClockReading clock() override;
  int64_t calendarSeconds() override;
  void seedRandom(unsigned seed) override;
  int random() override;
  void present(const Screen& screen) override;

 private:
  struct Entry {
    enum Kind { Key, Interrupt, Step, Action } kind;
    int code;          // the key code, or the signal of an interrupt
    uint32_t afterMs;  // after the entry before it was taken
    int64_t stepMs = 0;
    std::function<void()> what = {};
    bool news = false;  // an action that writes to a descriptor the program waits on
  };
  uint64_t dueAt(const Entry& e) const { return lastTaken_ + e.afterMs; }
  static bool silent(const Entry& e) { return e.kind == Entry::Step || e.kind == Entry::Action; }
  // Carries out the steps and actions at the front of the script that are due.
  void takeDueSilent();
  void raiseDueInterrupt();

  std::deque<Entry> script_;
  std::deque<int> randoms_;
  std::vector<Event> events_;
  uint64_t now_ = 0;
  uint64_t lastTaken_ = 0;
  int64_t epochMs_ = 1'700'000'000'000;
  int64_t clockMs_ = 86'400'000;
  int64_t calendarStepMs_ = 0;
  unsigned seed_ = 1;
  uint32_t lcg_ = 1;
  size_t presents_ = 0;
  bool canSound_ = true;
  int readyWaitMs_ = 0;
  bool acted_ = false;  // news came since the last wait on a descriptor
  Screen lastPresented_;
};

// Attaches a scripted platform and gives the test a fresh screen; detaches
// when the test ends.
class ScriptedConsole {
 public:
  ScriptedConsole();
  ~ScriptedConsole();
  ScriptedConsole(const ScriptedConsole&) = delete;
  ScriptedConsole& operator=(const ScriptedConsole&) = delete;
  ScriptedPlatform& script() { return platform_; }

 private:
  ScriptedPlatform platform_;
};

// The speech back end of the tests: what the speaker handed over, in order,
// with kCut where it cut off what was being said.
class RecordingSpeech : public SpeechBackend {
 public:
  static constexpr std::string_view kCut = "--";
  void speak(const std::string& text) override { said_.push_back(text); }
  void cancel() override { said_.emplace_back(kCut); }
  const std::vector<std::string>& said() const { return said_; }

 private:
  std::vector<std::string> said_;
};

// Speech recorded while a test runs: a speaker with a recording back end,
// attached from construction (after the console) until the test ends. By
// default the messages reach the back end at once, so that their order and
// cut-offs are the same in every run; Speaker::threaded runs the program's
// own path through the speech thread.
class RecordedSpeech {
 public:
  explicit RecordedSpeech(Speaker::Mode mode = Speaker::direct, std::FILE* log = nullptr);
  ~RecordedSpeech();
  RecordedSpeech(const RecordedSpeech&) = delete;
  RecordedSpeech& operator=(const RecordedSpeech&) = delete;

  // What was handed over so far, once the speech thread has caught up.
  const std::vector<std::string>& said();
  Speaker& speaker() { return speaker_; }

 private:
  RecordingSpeech* backend_ = nullptr;  // owned by the speaker
  Speaker speaker_;
};
