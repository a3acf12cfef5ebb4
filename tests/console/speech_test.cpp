#include "console/speech.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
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
