/*
 * Has eSpeak NG render speech into memory and counts the samples handed to a callback, so that no
 * sound device is needed. Only one speaker can be open at a time, so each must be destroyed before
 * the next is opened; the loops and lambdas do this by scope.
 */
#include "speech/voices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/spoken.h"

namespace {

TEST(Espeak, EachMessageProducesSoundWithNoSoundDevice) {
  const std::vector<std::string> messages = {speech::wordsOf("The cat's hat."),
                                             "d, left middle finger", speech::nameOf(U';'),
                                             "182 keys a minute, 96 percent", "Sentence Practice"};
  // "xx-YY" names no real language; opening must still succeed and produce sound.
  for (const char* language : {"en-GB", "de", "fr", "xx-YY"}) {
    size_t samples = 0;
    std::string why;
    auto espeak = voices::openEspeakToMemory(
        {"", 0, language},
        [&](const int16_t*, int count) { samples += static_cast<size_t>(count); }, why);
    ASSERT_NE(espeak, nullptr) << why;
    for (const std::string& m : messages) {
      // Counting restarts for each message, so speak must have delivered its samples by the time
      // it returns.
      samples = 0;
      espeak->speak(m);
      // A word of speech is a good fraction of a second at 22 050 samples a second.
      EXPECT_GT(samples, 2000u) << language << ": " << m;
    }
  }
}

TEST(Espeak, AFasterRateGivesShorterSound) {
  const auto lengthAt = [](int rate) {
    size_t samples = 0;
    std::string why;
    auto espeak = voices::openEspeakToMemory(
        {"", rate, "en"}, [&](const int16_t*, int count) { samples += static_cast<size_t>(count); },
        why);
    // ASSERT_NE contains a plain return and cannot be used in a lambda that returns a value, hence
    // EXPECT_NE and the null check below.
    EXPECT_NE(espeak, nullptr) << why;
    if (espeak) espeak->speak("the quick brown fox jumps over the lazy dog");
    return samples;
  };
  const size_t slow = lengthAt(-100), normal = lengthAt(0), fast = lengthAt(100);
  EXPECT_GT(slow, normal);
  EXPECT_GT(normal, fast);
}

TEST(Espeak, OneAtATime) {
  std::string why;
  auto first = voices::openEspeakToMemory({}, nullptr, why);
  ASSERT_NE(first, nullptr) << why;
  EXPECT_EQ(voices::openEspeakToMemory({}, nullptr, why), nullptr);
  EXPECT_EQ(why, "already speaking");
  first.reset();
  EXPECT_NE(voices::openEspeakToMemory({}, nullptr, why), nullptr) << why;
}

TEST(Espeak, RateAndLanguageAreMappedToItsOwnTerms) {
  // Halfway values drop the fraction: 50 gives 175 + 137 = 312, and -50 gives 175 - 47 = 128.
  // Rates beyond 100 either way are held at 80 and 450.
  const std::pair<int, int> rates[] = {{0, 175},   {-100, 80}, {100, 450}, {50, 312},
                                       {-50, 128}, {-500, 80}, {500, 450}};
  for (const auto& [rate, wpm] : rates) EXPECT_EQ(voices::espeakWordsPerMinute(rate), wpm) << rate;
  EXPECT_EQ(voices::espeakLanguage("en-GB"), "en-gb");
  EXPECT_EQ(voices::espeakLanguage("pt_BR"), "pt-br");
  EXPECT_EQ(voices::espeakLanguage(""), "");
}

}  // namespace
