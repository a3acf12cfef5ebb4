#include "console/stopwatch.h"

#include <gtest/gtest.h>

#include "console/console.h"
#include "console/scripted.h"

namespace {

class StopwatchTest : public ::testing::Test {
 protected:
  void pass(uint64_t ms) { console_.script().advance(ms); }

  ScriptedConsole console_;
  stopwatch watch_;
};

TEST_F(StopwatchTest, NewWatchReadsTheFloorAndKeepsIt) {
  EXPECT_FALSE(watch_.running());
  EXPECT_EQ(watch_.elapsed(), 25u);
  pass(5000);
  EXPECT_EQ(watch_.elapsed(), 25u);
  // The 25 is stored: a measured interval adds to it.
  watch_.start();
  pass(100);
  watch_.stop();
  EXPECT_EQ(watch_.elapsed(), 125u);
}

TEST_F(StopwatchTest, StartAndStopInOneClockStepReadTheFloor) {
  watch_.start();
  watch_.stop();
  EXPECT_EQ(watch_.elapsed(), 25u);
  watch_.start();
  pass(10);
  watch_.stop();
  EXPECT_EQ(watch_.elapsed(), 35u);
}

TEST_F(StopwatchTest, MeasuresTheIntervalAndHoldsItWhileStopped) {
  watch_.start();
  EXPECT_TRUE(watch_.running());
  pass(1234);
  watch_.stop();
  EXPECT_FALSE(watch_.running());
  pass(500);
  EXPECT_EQ(watch_.elapsed(), 1234u);
  // Resumed, it adds the new interval; the stopped time is not counted.
  watch_.start();
  pass(66);
  watch_.stop();
  EXPECT_EQ(watch_.elapsed(), 1300u);
}

TEST_F(StopwatchTest, ReadingWhileRunningStoresTheFloorAndTimeGoesOnTopOfIt) {
  watch_.start();
  pass(10);
  EXPECT_EQ(watch_.elapsed(), 25u);
  EXPECT_TRUE(watch_.running());
  pass(90);
  watch_.stop();
  // 100 ms passed in all; the floor of the early reading stays in.
  EXPECT_EQ(watch_.elapsed(), 115u);
}

TEST_F(StopwatchTest, ReadingWhileRunningAboveTheFloorIsExact) {
  watch_.start();
  pass(400);
  EXPECT_EQ(watch_.elapsed(), 400u);
  pass(100);
  EXPECT_EQ(watch_.elapsed(), 500u);
  watch_.stop();
  EXPECT_EQ(watch_.elapsed(), 500u);
}

TEST_F(StopwatchTest, StartWhileRunningOnlyMovesTheMark) {
  watch_.start();
  pass(100);
  watch_.start();
  pass(50);
  watch_.stop();
  EXPECT_EQ(watch_.elapsed(), 50u);
}

TEST_F(StopwatchTest, ResetSetsTheCountWithoutTouchingTheMark) {
  watch_.start();
  pass(300);
  watch_.stop();
  watch_.reset(0);
  EXPECT_EQ(watch_.elapsed(), 25u);

  // Reset while running: the time since start still counts at stop.
  watch_.reset(0);
  watch_.start();
  pass(100);
  watch_.reset(1000);
  pass(50);
  watch_.stop();
  EXPECT_EQ(watch_.elapsed(), 1150u);
}

// The clock value in milliseconds is seconds * 1000 + millis in 32 bits.
uint32_t clockValue() {
  const ClockReading r = clockNow();
  return static_cast<uint32_t>(r.seconds) * 1000u + r.millis;
}

TEST_F(StopwatchTest, IntervalAcrossThe32BitWrapIsExact) {
  // 400 * 2^32 - 300 ms: a clock reading whose 32-bit value is 300 ms short
  // of wrapping.
  console_.script().setClockMs(400LL * 4294967296LL - 300);
  watch_.start();
  const uint32_t before = clockValue();
  pass(1000);
  const uint32_t after = clockValue();
  watch_.stop();
  ASSERT_EQ(before, 4294967296u - 300u);
  ASSERT_EQ(after, 700u);
  EXPECT_EQ(watch_.elapsed(), 1000u);
}

TEST_F(StopwatchTest, IntervalOfFortyNineDaysIsExact) {
  const uint32_t days49 = 49u * 86400u * 1000u;
  console_.script().setClockMs(400LL * 4294967296LL - 300);
  watch_.start();
  pass(days49);
  watch_.stop();
  EXPECT_EQ(watch_.elapsed(), days49);
}

// Setting the system time while a line is typed: the watch reads the
// monotonic clock, so neither a step back (which would wrap the 32-bit
// difference to about 49.7 days) nor a step forward changes the interval.
TEST_F(StopwatchTest, CalendarStepsWhileRunningAreNotMeasured) {
  struct Case {
    const char* name;
    int64_t stepMs;
    int64_t calendarMoves;  // in whole seconds over the 1.5 s
  } cases[] = {{"2 s back", -2000, -1},
               {"one hour forward", 3'600'000, 3601},
               {"a day back", -86'400'000, -86399}};
  for (const auto& c : cases) {
    ScriptedConsole console;
    stopwatch watch;
    console.script().stepCalendar(c.stepMs, 700);
    watch.start();
    const int64_t calendarBefore = calendarSeconds();
    console.script().advance(1500);
    EXPECT_EQ(calendarSeconds() - calendarBefore, c.calendarMoves) << c.name;
    watch.stop();
    EXPECT_EQ(watch.elapsed(), 1500u) << c.name;
  }
}

}  // namespace
