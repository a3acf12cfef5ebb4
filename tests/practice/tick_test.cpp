// A mode that draws between keys: a pace marker written against the read
// with a deadline, moved by the typing step's tick while no key is pressed.

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "console/helpers.h"
#include "practice/typing.h"
#include "practice_fixture.h"

namespace {

using practicetest::PracticeTest;

// A marker on row 22 that moves one column on every quarter second from
// the start of the line, whether keys come or not.
class PaceMarker : public TypingTick {
 public:
  static constexpr int64_t kStepMs = 250;
  static constexpr int kRow = 22, kFirstColumn = 10;
  explicit PaceMarker(int64_t startMs) : startMs_(startMs) { draw(); }

  int64_t nextTickMs() override { return startMs_ + kStepMs * (steps_ + 1); }
  void tick(int64_t nowMs, size_t position) override {
    ticks.emplace_back(nowMs - startMs_, position);
    gotoXY(column(), kRow);
    putText(" ");
    ++steps_;
    draw();
  }

  std::vector<std::pair<int64_t, size_t>> ticks;  // (ms after the start, position)

 private:
  int column() const { return kFirstColumn + static_cast<int>(steps_); }
  void draw() {
    gotoXY(column(), kRow);
    setColor(color::yellow);
    putText(">");
  }
  int64_t startMs_;
  int64_t steps_ = 0;
};

class TickTest : public PracticeTest {};

TEST_F(TickTest, TheMarkerMovesAtItsTimesWithNoKeyAndOnlyItsCellsChange) {
  // 'a' at once, then nothing for 1.1 s, then 'b' and 'c'. Two moments of
  // the pause are kept as the person saw them.
  std::vector<Screen> seen;
  const auto keep = [this, &seen] { seen.push_back(script().lastPresented()); };
  script().key('a').action(keep, 600).action(keep, 250).key('b', 250).key('c');

  TypingStep step(nullptr, nullptr);
  PaceMarker marker(millisOf(clockNow()));
  step.setTick(&marker);
  stopwatch watch;
  double last = 0;
  uint32_t seconds = 0;
  PracticeTiming timing(watch, last, seconds);
  gotoXY(3, 15);
  const TypingStep::Typed typed = step.typeLine("abc", timing, true, TabKey::restarts, {"pace"});

  // Four quarters passed in the pause, all at the second position; 'b' and
  // 'c' came before the fifth.
  const std::vector<std::pair<int64_t, size_t>> expected = {
      {250, 1}, {500, 1}, {750, 1}, {1000, 1}};
  EXPECT_EQ(marker.ticks, expected);
  EXPECT_EQ(typed.position, 3u);
  EXPECT_EQ(testsupport::text(3, 15, 3), "abc");
  EXPECT_EQ(testsupport::text(10, 22, 6), "    > ");
  // The typing goes on where it was: the cursor is after the line.
  EXPECT_EQ(cursorX(), 6);
  EXPECT_EQ(cursorY(), 15);

  // At 600 ms the marker stood after two quarters, at 850 after three; the
  // screens differ in its two cells alone.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].cell(12, 22).ch, U'>');
  std::vector<std::pair<int, int>> changed;
  for (int y = 1; y <= Screen::kHeight; ++y)
    for (int x = 1; x <= Screen::kWidth; ++x)
      if (!(seen[0].cell(x, y) == seen[1].cell(x, y))) changed.emplace_back(x, y);
  const std::vector<std::pair<int, int>> markerCells = {{12, 22}, {13, 22}};
  EXPECT_EQ(changed, markerCells);
  EXPECT_EQ(seen[1].cell(13, 22).ch, U'>');
  // The line is timed as always, from the end of the first key's beep: the
  // pause counts.
  EXPECT_NEAR(last, 1.05, 0.001);
}

}  // namespace
