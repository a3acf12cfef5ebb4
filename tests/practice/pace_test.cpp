// The pace marker of the line modes: it waits for the line's first key,
// moves over the sample line at its speed while no key comes, writes only
// the two cells of each move, and starts again with the line on Tab.

#include "practice/pace.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "practice/modes.h"
#include "practice_fixture.h"
#include "support/scripted_keys.h"

namespace {

using practicetest::PracticeTest;

class PaceTest : public PracticeTest {
 protected:
  std::function<void()> keep(std::optional<Screen>& into) {
    return [this, &into] { into = script().lastPresented(); };
  }
  static std::vector<std::pair<int, int>> changed(const Screen& a, const Screen& b) {
    std::vector<std::pair<int, int>> cells;
    for (int y = 1; y <= Screen::kHeight; ++y)
      for (int x = 1; x <= Screen::kWidth; ++x)
        if (!(a.cell(x, y) == b.cell(x, y))) cells.emplace_back(x, y);
    return cells;
  }
};

constexpr uint8_t kSampleGreen = attributeOf(color::lightGreen, color::black);

TEST_F(PaceTest, TheMarkerRacesTheSampleLineFromTheFirstKey) {
  std::istringstream text("abcdefghij\n");
  sentencePractice mode(text);
  mode.loadSamples();
  std::vector<std::string> asked;
  // 60 WPM: a character each 200 ms.
  mode.setPace([&asked](std::string_view m) -> std::optional<double> {
    asked.emplace_back(m);
    return 60;
  });
  std::optional<Screen> waiting, first, second, again;
  script()
      .action(keep(waiting), 3000)
      .key('a')
      .action(keep(first), 1010)
      .action(keep(second), 200)
      .key('\t')
      .action(keep(again), 1000)
      .key(kEsc);
  mode.run();
  ASSERT_TRUE(waiting && first && second && again);
  EXPECT_EQ(asked, std::vector<std::string>{"sentence"});
  // No marker before the first key, whatever the time.
  for (int x = 2; x < 12; ++x) EXPECT_EQ(waiting->cell(x, 8).attr, kSampleGreen) << x;
  // The clock starts after the first key's beep (50 ms): 0.96 s, four
  // characters passed, the marker on 'e'; then on 'f'.
  EXPECT_EQ(first->cell(6, 8).attr, kPaceAttribute);
  EXPECT_EQ(first->cell(6, 8).ch, U'e');
  EXPECT_EQ(second->cell(7, 8).attr, kPaceAttribute);
  const std::vector<std::pair<int, int>> moved = {{6, 8}, {7, 8}};
  EXPECT_EQ(changed(*first, *second), moved);
  EXPECT_EQ(second->cell(6, 8).attr, kSampleGreen) << "the cell left is the sample's again";
  // Tab starts the line again: the marker waits for its first key.
  for (int x = 2; x < 12; ++x) EXPECT_EQ(again->cell(x, 8).attr, kSampleGreen) << x;
}

TEST_F(PaceTest, NothingToRaceOrAScreenReaderDrawsNoMarker) {
  for (const bool reader : {false, true}) {
    SCOPED_TRACE(reader);
    freshConsole();
    console::setScreenReader(reader);
    std::istringstream text("abcdefghij\n");
    sentencePractice mode(text);
    mode.loadSamples();
    mode.setPace([reader](std::string_view) -> std::optional<double> {
      if (reader) return 60;
      return std::nullopt;  // no finished line yet
    });
    std::optional<Screen> later;
    script().key('a').action(keep(later), 1500).key(kEsc);
    mode.run();
    ASSERT_TRUE(later);
    for (int x = 2; x < 12; ++x) EXPECT_NE(later->cell(x, 8).attr, kPaceAttribute) << x;
  }
  console::setScreenReader(false);
}

}  // namespace
