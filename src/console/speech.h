#pragma once
// Speech for learners who cannot see the screen: every screen and key event
// worth hearing is said as a short message. The tutor composes a message and
// hands it to the speaker, which never makes it wait: a thread of its own
// passes the messages on to the speech back end (speech-dispatcher, eSpeak NG,
// or the recording one of the tests) and writes them to the speech log.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where the messages are spoken. Called from one thread only, the speaker's.
class SpeechBackend {
 public:
  virtual ~SpeechBackend() = default;
  // Starts saying text (UTF-8) after what it is already saying; returns
  // without waiting for the speech.
  virtual void speak(const std::string& text) = 0;
  // Silences what is being said and drops what waits to be said.
  virtual void cancel() = 0;
};

// What the person asked of the voice; a back end makes what it can of it.
struct VoiceSettings {
  std::string voice;     // a voice of the back end by name; empty: its own choice
  int rate = 0;          // -100 (slowest) .. 100 (fastest); 0 the normal pace
  std::string language;  // "en-GB", "de", ...; empty: the back end's own
};

// Makes the back end. Returns null, with the reason in why, when there is
// nothing to speak with.
using SpeechOpener = std::function<std::unique_ptr<SpeechBackend>(std::string& why)>;

// One way to speak, tried in turn: its name, for the reasons, and its opener.
struct SpeechWay {
  std::string name;
  SpeechOpener open;
};

// How long the speaker lets speech hold it. A back end that takes longer
// to open, or to take a message or a cut-off, is given up (its thread left
// to itself) for the next way; leaving waits no longer than leave.
struct SpeechLimits {
  std::chrono::milliseconds open{1000};
  std::chrono::milliseconds call{1000};
  std::chrono::milliseconds leave{200};
};

// The times from a key's arrival to the hand-over of the message it caused,
// in microseconds.
struct SpeechLatency {
  size_t count = 0;
  uint64_t maxUs = 0;
  uint64_t meanUs = 0;
  uint64_t medianUs = 0;
  uint64_t p99Us = 0;
};

class Speaker {
 public:
  using Clock = std::chrono::steady_clock;

  // How messages reach the back end: through the speaker's own threads
  // (the program), or at once on the caller's thread (tests that look at
  // the order of messages and cut-offs without timing in between; no
  // limits hold there).
  enum Mode { threaded, direct };

  // With no way to speak only the log is written. log may be null; the
  // speaker owns it and closes it. The speaker's thread writes the log and
  // passes messages on to a thread of the back end's own, which opens it
  // (a slow start, such as speech-dispatcher spawning its server, holds up
  // no key) and speaks.
  Speaker(std::vector<SpeechWay> ways, std::FILE* log, Mode mode = threaded,
          SpeechLimits limits = {});
  // One way, whose reason is given as it is.
  Speaker(SpeechOpener open, std::FILE* log, Mode mode = threaded);
  // finish()
  ~Speaker();
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;

  // One message: ms is its time in the log; with cut, what is being said
  // stops first (and messages not yet handed over are dropped); the key
  // that caused it arrived at keyArrival, when there was one.
  void say(std::string text, bool cut, uint32_t ms, std::optional<Clock::time_point> keyArrival);

  // Waits until every message said so far is logged and handed over (or
  // nothing can speak), at most for limit; false when the time ran out.
  bool drain(std::optional<Clock::duration> limit = std::nullopt);
  // Ends the speech: logs what is left and closes the log, and silences
  // the back end, waiting no longer than the leave limit. Later messages
  // are dropped.
  void finish();
  // Why nothing is spoken: every way's reason, once they are tried
  // ("speech-dispatcher: ...; eSpeak NG: ..."); empty while speech works
  // or when only the log was asked for. Drains first.
  std::string why();
  // The ways given up for taking too long, with the way that spoke in
  // their place; empty when none was.
  std::string stalled();
  // Why the log could not be written (the system's words), once it failed.
  std::string logError();
  SpeechLatency latency();

  struct State;
  struct Voice;

 private:
  void openDirect();
  Mode mode_;
  std::shared_ptr<State> state_;
};

namespace speech {

// The speaker in use; attach() makes one current (not owned) and takes the
// clock's reading as the log's start, detach() ends it.
void attach(Speaker& s);
void detach();
// Whether anything listens: callers may skip composing a message when not.
bool on();

// Called by the key read as each key arrives: the start of the time that a
// message in answer to it takes to reach the back end.
void keyArrived();

enum class Cut { no, yes };
// Hands a message to the speaker, if any; never waits for speech. With
// Cut::yes what is being said is cut off, as a screen reader cuts off on a
// new line or a wrong key.
void say(std::string_view text, Cut cut = Cut::no);

}  // namespace speech
