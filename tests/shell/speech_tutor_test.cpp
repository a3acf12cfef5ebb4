// The whole tutor heard rather than seen: what it says on each screen, in
// order, and how long a key's message takes to reach the speech.

#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "console/speech.h"
#include "shell/statsscreen.h"
#include "stats/store.h"
#include "support/line_record.h"
#include "tutor_fixture.h"

namespace {

using Said = std::vector<std::string>;
const std::string kCut(RecordingSpeech::kCut);

// The messages from the first that starts with `from` on.
Said from(const Said& said, const std::string& first) {
  for (size_t i = 0; i < said.size(); ++i)
    if (said[i].rfind(first, 0) == 0)
      return Said(said.begin() + static_cast<std::ptrdiff_t>(i), said.end());
  return {};
}

TEST_F(TutorTest, EveryScreenIsSaidOnArrivalAndALineAsItIsTyped) {
  RecordedSpeech speech;
  toMenu(keys());
  keys().key('3');                 // sentence practice
  keys().type("the sample lime");  // one error: m for n
  keys().key(' ');                 // the score shows
  keys().key(kEsc);                // leaves the next line
  exitFromMenu(keys());
  const ProgramResult r = run(files());
  EXPECT_FALSE(ended);
  EXPECT_EQ(r.status, 0);
  const Said said = speech.said();
  ASSERT_FALSE(said.empty());
  EXPECT_EQ(said.front(), "Morvane. Press any key");
  const Said expected = {
      kCut,
      "The total time you spent on practice was 0 hours 0 minutes 0 seconds. Press any key",
      kCut,
      "Main Menu. 1 Course, 2 Letter Practice, 3 Sentence Practice, 4 Text Practice, 5 File, 6 "
      "Help, 0 Exit, D Drill, R Results",
      kCut,
      "Sentence Practice",
      "Press Esc to exit or Enter to go to the next sample",
      "the, sample, line",
      kCut,
      "n, right index finger",
  };
  const Said heard = from(said, kCut + "");
  ASSERT_GE(heard.size(), expected.size());
  EXPECT_EQ(Said(heard.begin(), heard.begin() + static_cast<std::ptrdiff_t>(expected.size())),
            expected);
  // Then the score, the next line, the menu again and the closing screens.
  const Said rest(heard.begin() + static_cast<std::ptrdiff_t>(expected.size()), heard.end());
  ASSERT_EQ(rest.size(), 10u) << ::testing::PrintToString(rest);
  EXPECT_TRUE(rest[0].find(" keys a minute, 93 percent") != std::string::npos) << rest[0];
  // The line is done and the tutor waits for a key before the score shows.
  EXPECT_EQ(rest[1], "line done, press a key");
  EXPECT_EQ(rest[2], kCut);
  EXPECT_EQ(rest[3], "the, sample, line");
  EXPECT_EQ(rest[5].rfind("Main Menu.", 0), 0u);
  EXPECT_EQ(rest[7].rfind("You spent 0 hours 0 minutes ", 0), 0u) << rest[7];
  EXPECT_EQ(rest[9], "Morvane. Version 4.0. Press any key");
}

TEST_F(TutorTest, MessagesOfTheMenuAndTheHelpAreSaid) {
  RecordedSpeech speech;
  toMenu(keys());
  keys().key('9');  // no such item
  keys().key(' ');
  keys().key('6');  // help
  keys().key(' ');
  exitFromMenu(keys());
  run(files());
  const Said said = speech.said();
  const Said wrong = from(said, "Please press number 1-6");
  ASSERT_FALSE(wrong.empty());
  const Said help = from(said, "HELP (for QWERTY English keyboard).");
  ASSERT_FALSE(help.empty());
  // Read as sentences: a line break inside one is a space.
  for (const char* sentence :
       {"HELP (for QWERTY English keyboard). 1. Use all your fingers to type. With your fingers "
        "curved and positioned upright, place your fingers on the home keys \"A S D F J K L ;\"; "
        "Place your thumbs slightly above the space bar. 2. Hit the keys",
        " the Shift key. 4. Always make your fingers are on the home keys after striking keys out "
        "of home. 5. Never look",
        " should be used. * Any time you can press",
        "You may use the Backspace to delete. Press any key to continue."})
    EXPECT_NE(help[0].find(sentence), std::string::npos) << sentence << "\n in: " << help[0];
}

TEST_F(TutorTest, AKeysMessageReachesTheSpeechWellWithin100Ms) {
  const std::string logPath = path("speech.log");
  SpeechLatency latency;
  {
    RecordedSpeech speech(Speaker::threaded, std::fopen(logPath.c_str(), "w"));
    // Each key once the messages of the one before are handed over, as a
    // person types them, well apart: no message is cut off before it is.
    const auto press = [&](int code) {
      keys().key(code);
      keys().action([&speech] { speech.speaker().drain(); });
    };
    const auto pressEach = [&](std::string_view text) {
      for (const char c : text) press(static_cast<uint8_t>(c));
    };
    toMenu(keys());
    for (int line = 0; line < 20; ++line) {
      press('3');
      pressEach("thx sample");  // a wrong key, then two rub-outs
      press(8);
      press(8);
      pressEach("le line");
      press(' ');
      press(kEsc);
    }
    exitFromMenu(keys());
    run(files());
    latency = speech.speaker().latency();
  }
  // Every message after a key is timed; nine a round: the title, the hint,
  // the line, the wrong key, two rub-outs, the score, the next line, the menu.
  EXPECT_GE(latency.count, 20u * 9);
  EXPECT_LT(latency.maxUs, 100'000u);
  std::cout << "key to speech hand-over over " << latency.count << " messages: median "
            << latency.medianUs << " us, 99th percentile " << latency.p99Us << " us, most "
            << latency.maxUs << " us\n";
  ::testing::Test::RecordProperty("key_to_speech_max_us", static_cast<int>(latency.maxUs));
  // The log has them all, one a line, with the milliseconds since start.
  const std::string log = read("speech.log");
  EXPECT_EQ(log.rfind("0\tMorvane. Press any key\n", 0), 0u) << log.substr(0, 80);
  EXPECT_NE(log.find("\te, left middle finger\n"), std::string::npos);
}

class SpokenStatsTest : public TutorTest {
 protected:
  ProgramResult show() {
    try {
      return runStatsScreen(files());
    } catch (const ScriptEnd&) {
      return {-1, {}};
    }
  }
};

// n strikes of `expected`, the first `wrong` of them struck as x.
stats::LineRecord typed(char expected, size_t n, size_t wrong, uint32_t ms) {
  stats::LineRecord r =
      testsupport::lineOf({.sample = std::string(n, expected),
                           .typed = std::string(wrong, 'x') + std::string(n - wrong, expected),
                           .ms = ms,
                           .seconds = static_cast<double>(n) * ms / 1000.0});
  r.keysPerMinute = 200;
  r.accuracy = 95;
  return r;
}

TEST_F(SpokenStatsTest, TheStatisticsScreenIsSaidAsASummary) {
  {
    RecordedSpeech speech;
    show();
    EXPECT_EQ(speech.said(),
              (Said{kCut,
                    "Statistics. Practice time 0 hours 0 minutes 0 seconds. No statistics "
                    "yet. Press any key to leave."}));
  }
  {
    stats::Store store(path("vx.db"));
    for (const auto& l : {typed('a', 100, 1, 300), typed('e', 100, 20, 300),
                          typed('i', 100, 10, 300), typed('o', 100, 5, 300)})
      store.recordLine(l);
  }
  write("vx.rec", "1 3725\n");
  RecordedSpeech speech;
  show();
  const Said said = speech.said();
  ASSERT_EQ(said.size(), 2u);
  EXPECT_EQ(said[1].rfind(
                "Statistics. Practice time 1 hour 2 minutes 5 seconds. This week 2 minutes, ", 0),
            0u)
      << said[1];
  EXPECT_NE(said[1].find(" percent. Weakest keys: e, i, o. Press any key to leave."),
            std::string::npos)
      << said[1];
}

TEST_F(SpokenStatsTest, AWeakKeyBeyondAsciiIsSaidByItsOwnCharacter) {
  // The a key of the template types the Greek sigma.
  std::string keyboard = kSmallTemplate;
  keyboard.replace(keyboard.find("97 65 4"), 7, "U+03C3 U+03A3 4");
  write("uk.key", keyboard);
  std::string sample, struck;
  for (int i = 0; i < 100; ++i) {
    sample += "σ";
    struck += i < 30 ? "x" : "σ";
  }
  const stats::LineRecord sigma =
      testsupport::lineOf({.sample = sample, .typed = struck, .ms = 300, .seconds = 30});
  {
    stats::Store store(path("vx.db"));
    for (const auto& l : {sigma, typed('e', 100, 20, 300), typed('i', 100, 10, 300)})
      store.recordLine(l);
  }
  RecordedSpeech speech;
  show();
  const Said said = speech.said();
  ASSERT_EQ(said.size(), 2u);
  EXPECT_NE(said[1].find(" Weakest keys: σ, e, i."), std::string::npos) << said[1];
}

// A week of lines left before their end has no speed to say.
TEST_F(SpokenStatsTest, AWeekWithoutSpeedIsSaidWithoutOne) {
  {
    stats::Store store(path("vx.db"));
    stats::LineRecord left = typed('a', 100, 1, 300);
    left.end = stats::LineEnd::escaped;
    left.keysPerMinute = 0;
    store.recordLine(left);
  }
  RecordedSpeech speech;
  show();
  const Said said = speech.said();
  ASSERT_EQ(said.size(), 2u);
  EXPECT_NE(said[1].find(" This week 0 minutes. "), std::string::npos) << said[1];
  EXPECT_EQ(said[1].find("keys a minute"), std::string::npos) << said[1];
}

}  // namespace
