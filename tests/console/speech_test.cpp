#include "console/speech.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "console/console.h"
#include "console/scripted.h"
#include "console/spoken.h"
#include "support/temp_folder.h"

namespace {

using namespace std::chrono_literals;

// A log in a folder of its own, gone afterwards.
struct ScratchLog {
  testsupport::TempFolder folder{"speech"};
  std::string path;
  explicit ScratchLog(const std::string& name) : path(folder.file(name)) {}
};

TEST(SpokenNames, CharactersAreSaidByNameWhereTheLetterAloneIsUnclear) {
  struct Case {
    char32_t c;
    const char* said;
  };
  const Case cases[] = {
      {U'd', "d"},
      {U'T', "capital T"},
      {U'7', "7"},
      {U' ', "space"},
      {U';', "semicolon"},
      {U',', "comma"},
      {U'.', "full stop"},
      {U'\'', "apostrophe"},
      {U'"', "quotation mark"},
      {U'\\', "backslash"},
      {U'£', "pound sign"},
      {U'ü', "ü"},
      {U'Ä', "capital Ä"},
      {U'ß', "ß"},
      {U'\t', "tab"},
      {U'\x01', "control character"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(speech::nameOf(c.c), c.said) << "U+" << std::hex << uint32_t{c.c};
  // A byte of a sample line above 127 is its code page 437 glyph.
  EXPECT_EQ(speech::nameOfCode(0x81), "ü");
  EXPECT_EQ(speech::nameOfCode(0x8E), "capital Ä");
}

TEST(SpokenNames, ALineIsSaidWordByWordWithItsMarksNamed) {
  struct Case {
    const char* line;
    const char* said;
  };
  const Case cases[] = {
      {"asdf jkl;", "asdf, jkl semicolon"},
      {"The cat's hat.", "capital The, cat apostrophe s, hat full stop"},
      {"Hi Bob", "capital Hi, capital Bob"},  // a capital after a blank too
      {"  two   spaces  ", "two, spaces"},
      {"(x+1)", "left parenthesis x plus 1 right parenthesis"},
      {"\x81"
       "ber",
       "über"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(speech::wordsOf(c.line), c.said) << c.line;
}

// A back end that takes its time over every hand-over, as a synthesiser
// that speaks before it returns would.
class SlowSpeech : public SpeechBackend {
 public:
  explicit SlowSpeech(std::vector<std::string>& said) : said_(said) {}
  void speak(const std::string& text) override {
    std::this_thread::sleep_for(150ms);
    said_.push_back(text);
  }
  void cancel() override { said_.emplace_back(RecordingSpeech::kCut); }

 private:
  std::vector<std::string>& said_;
};

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Speaker, ASlowBackEndNeverHoldsUpTheCallerAndACutDropsWhatWaits) {
  std::vector<std::string> said;
  const ScratchLog log("speaker_slow.log");
  const std::string& logPath = log.path;
  {
    Speaker speaker([&](std::string&) { return std::make_unique<SlowSpeech>(said); },
                    std::fopen(logPath.c_str(), "w"));
    const auto before = Speaker::Clock::now();
    speaker.say("one", false, 0, std::nullopt);
    std::this_thread::sleep_for(30ms);  // "one" is being said
    speaker.say("two", false, 10, std::nullopt);
    speaker.say("three", false, 20, std::nullopt);
    speaker.say("four", true, 30, std::nullopt);
    speaker.say("five", false, 40, std::nullopt);
    EXPECT_LT(Speaker::Clock::now() - before, 100ms);
    speaker.drain();
  }
  // "two" and "three" were still waiting when "four" cut in: never begun.
  EXPECT_EQ(said, (std::vector<std::string>{"one", "--", "four", "five"}));
  // The log has every message, in order, spoken or not.
  EXPECT_EQ(readFile(logPath), "0\tone\n10\ttwo\n20\tthree\n30\tfour\n40\tfive\n");
}

TEST(Speaker, TimesEachHandOverFromTheKeyThatCausedIt) {
  std::vector<std::string> said;
  Speaker speaker([&](std::string&) { return std::make_unique<SlowSpeech>(said); }, nullptr);
  speaker.say("not a key's", false, 0, std::nullopt);
  std::this_thread::sleep_for(30ms);  // being said
  speaker.say("a key's", false, 0, Speaker::Clock::now());
  speaker.say("another", true, 0, Speaker::Clock::now());
  const SpeechLatency l = speaker.latency();
  // The first answers no key; the second is dropped by the cut; the third
  // is handed over once the slow back end is free, and the wait counts.
  EXPECT_EQ(l.count, 1u);
  EXPECT_GE(l.maxUs, 100'000u);
}

TEST(Speaker, WithoutSpeechTheLogIsStillWrittenAndTheReasonKept) {
  const ScratchLog log("speaker_silent.log");
  const std::string& logPath = log.path;
  {
    Speaker speaker(
        [](std::string& why) -> std::unique_ptr<SpeechBackend> {
          why = "no sound device";
          return nullptr;
        },
        std::fopen(logPath.c_str(), "w"));
    speaker.say("Main Menu", false, 5, std::nullopt);
    EXPECT_EQ(speaker.why(), "no sound device");
  }
  EXPECT_EQ(readFile(logPath), "5\tMain Menu\n");
  // Only a log asked for: nothing to explain.
  Speaker logOnly(nullptr, nullptr);
  logOnly.say("x", false, 0, std::nullopt);
  EXPECT_EQ(logOnly.why(), "");
}

TEST(Speaker, OneMessageIsOneLineOfTheLog) {
  const ScratchLog log("speaker_lines.log");
  const std::string& logPath = log.path;
  {
    Speaker speaker(nullptr, std::fopen(logPath.c_str(), "w"), Speaker::direct);
    speaker.say("a\tb\nc", false, 7, std::nullopt);
  }
  EXPECT_EQ(readFile(logPath), "7\ta b c\n");
}

// What a back end was given, shared with threads that may outlive the test's
// speaker (a back end given up is left to itself); a gate holds a back end
// in its call, as a server that accepts and never answers does, until the
// test lets it go.
struct Heard {
  std::mutex mutex;
  std::condition_variable opened;
  bool gateOpen = false;
  bool held = false;  // a call is at the gate
  std::vector<std::string> said;

  void add(const std::string& s) {
    const std::lock_guard<std::mutex> lock(mutex);
    said.push_back(s);
  }
  std::vector<std::string> all() {
    const std::lock_guard<std::mutex> lock(mutex);
    return said;
  }
  void hold() {
    std::unique_lock<std::mutex> lock(mutex);
    held = true;
    opened.notify_all();
    opened.wait(lock, [this] { return gateOpen; });
  }
  void waitHeld() {
    std::unique_lock<std::mutex> lock(mutex);
    opened.wait(lock, [this] { return held; });
  }
  void release() {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      gateOpen = true;
    }
    opened.notify_all();
  }
};

class HeardSpeech : public SpeechBackend {
 public:
  HeardSpeech(std::shared_ptr<Heard> heard, std::string name, bool hangs)
      : heard_(std::move(heard)), name_(std::move(name)), hangs_(hangs) {}
  void speak(const std::string& text) override {
    if (hangs_) heard_->hold();
    heard_->add(name_ + ":" + text);
  }
  void cancel() override {}

 private:
  std::shared_ptr<Heard> heard_;
  std::string name_;
  bool hangs_;
};

enum class Opens { fails, hangs, speaks, speaksThenHangs };

SpeechWay way(const std::shared_ptr<Heard>& heard, const std::string& name, Opens how) {
  return {name, [heard, name, how](std::string& why) -> std::unique_ptr<SpeechBackend> {
            if (how == Opens::fails) {
              why = "can not connect\n";
              return nullptr;
            }
            if (how == Opens::hangs) heard->hold();
            return std::make_unique<HeardSpeech>(heard, name, how == Opens::speaksThenHangs);
          }};
}

TEST(Speaker, EachWayIsTriedInTurnAndOneThatHangsIsGivenUp) {
  struct Case {
    Opens first, second;
    std::vector<std::string> heard;  // by the second way, once the first is given up
    const char* why;
    const char* stalled;
  };
  const Case cases[] = {
      {Opens::fails, Opens::speaks, {"b:one", "b:two"}, "", ""},
      {Opens::hangs,
       Opens::speaks,
       {"b:one", "b:two"},
       "",
       "a: did not answer within 100 ms; spoke with b"},
      // "one" is lost in the call that hangs; what follows goes to the next way.
      {Opens::speaksThenHangs,
       Opens::speaks,
       {"b:two"},
       "",
       "a: stopped answering for 100 ms; spoke with b"},
      {Opens::fails, Opens::fails, {}, "a: can not connect; b: can not connect", ""},
      {Opens::hangs, Opens::fails, {}, "a: did not answer within 100 ms; b: can not connect", ""},
  };
  for (const Case& c : cases) {
    const auto heard = std::make_shared<Heard>();
    const ScratchLog log("ways.log");
    {
      Speaker speaker({way(heard, "a", c.first), way(heard, "b", c.second)},
                      std::fopen(log.path.c_str(), "w"), Speaker::threaded,
                      {std::chrono::milliseconds(100), std::chrono::milliseconds(100),
                       std::chrono::milliseconds(50)});
      speaker.say("one", false, 1, std::nullopt);
      // "one" is in the first way's call before "two" comes.
      if (c.first == Opens::speaksThenHangs) heard->waitHeld();
      speaker.say("two", false, 2, std::nullopt);
      EXPECT_EQ(speaker.why(), c.why);
      EXPECT_EQ(speaker.stalled(), c.stalled);
      speaker.finish();
      EXPECT_EQ(speaker.logError(), "");
    }
    std::vector<std::string> byB;
    for (const std::string& s : heard->all())
      if (s.rfind("b:", 0) == 0) byB.push_back(s);
    EXPECT_EQ(byB, c.heard) << c.why << c.stalled;
    // The log holds the session whatever spoke.
    EXPECT_EQ(readFile(log.path), "1\tone\n2\ttwo\n");
    heard->release();
  }
}

TEST(Speaker, LeavingWaitsOnAHungBackEndOnlyBriefly) {
  for (const Opens how : {Opens::hangs, Opens::speaksThenHangs}) {
    const auto heard = std::make_shared<Heard>();
    const ScratchLog log("leave.log");
    {
      // Limits far beyond the test's patience: only the leave limit can end it.
      Speaker speaker({way(heard, "a", how)}, std::fopen(log.path.c_str(), "w"), Speaker::threaded,
                      {std::chrono::hours(1), std::chrono::hours(1), 50ms});
      speaker.say("one", false, 1, std::nullopt);
      speaker.say("two", true, 2, std::nullopt);
      heard->waitHeld();  // opening, or saying "one"
      EXPECT_FALSE(speaker.drain(20ms));
      const auto before = Speaker::Clock::now();
      speaker.finish();
      // 50 ms asked; seconds would mean it waited on the back end.
      EXPECT_LT(Speaker::Clock::now() - before, 2s);
      EXPECT_EQ(speaker.why(), how == Opens::hangs ? "a: did not answer before the end" : "");
    }
    EXPECT_EQ(readFile(log.path), "1\tone\n2\ttwo\n");
    heard->release();
  }
}

TEST(Speaker, ALogThatCanNotBeWrittenIsToldOnceAndSpeechGoesOn) {
  const auto heard = std::make_shared<Heard>();
  for (const Speaker::Mode mode : {Speaker::threaded, Speaker::direct}) {
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    Speaker speaker({way(heard, "a", Opens::speaks)}, full, mode);
    speaker.say("one", false, 1, std::nullopt);
    speaker.say("two", false, 2, std::nullopt);
    speaker.drain();
    speaker.finish();
    EXPECT_EQ(speaker.logError(), std::strerror(ENOSPC));
    EXPECT_EQ(speaker.why(), "");
  }
  EXPECT_EQ(heard->all(), (std::vector<std::string>{"a:one", "a:two", "a:one", "a:two"}));
}

TEST(SpeechOnTheConsole, MessagesCarryTheClockSinceStartAndTheKeyTheyAnswer) {
  ScriptedConsole console;
  console.script().key('a', 250);
  const ScratchLog log("speech_clock.log");
  const std::string& logPath = log.path;
  {
    RecordedSpeech speech(Speaker::threaded, std::fopen(logPath.c_str(), "w"));
    EXPECT_TRUE(speech::on());
    speech::say("before any key");
    speech.speaker().drain();
    getKey();
    speech::say("after a", speech::Cut::yes);
    EXPECT_EQ(speech.said(), (std::vector<std::string>{"before any key", "--", "after a"}));
    const SpeechLatency l = speech.speaker().latency();
    EXPECT_EQ(l.count, 1u);
    EXPECT_LT(l.maxUs, 100'000u);
  }
  EXPECT_FALSE(speech::on());
  EXPECT_EQ(readFile(logPath), "0\tbefore any key\n250\tafter a\n");
  speech::say("nobody listens");  // no speaker: nothing at all
}

}  // namespace
