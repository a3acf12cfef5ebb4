#include "console/scripted.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

#include "console/console.h"
#include "support/screen_expect.h"

namespace {

TEST(ScriptedKeys, KeysArriveInOrderAfterTheirDelays) {
  ScriptedConsole console;
  ScriptedPlatform& script = console.script();
  // An extended key is read as two values, 0 and then the scan code. The delay given to type
  // applies to each character, so x is due at 125 and y at 130.
  script.key('a', 100).extended(59, 20).type("xy", 5);

  EXPECT_EQ(getKey(), 'a');
  EXPECT_EQ(script.nowMs(), 100u);
  EXPECT_EQ(getKey(), 0);
  EXPECT_EQ(script.nowMs(), 120u);
  EXPECT_EQ(getKey(), 59);  // the scan code follows at once
  EXPECT_EQ(script.nowMs(), 120u);
  EXPECT_EQ(getKey(), 'x');
  EXPECT_EQ(getKey(), 'y');
  EXPECT_EQ(script.nowMs(), 130u);
  EXPECT_EQ(script.keysLeft(), 0u);
  // With nothing left to wait for, a read throws instead of blocking.
  EXPECT_THROW(getKey(), ScriptEnd);
}

TEST(ScriptedKeys, DelaysCountTowardTheWaitForTheNextKey) {
  ScriptedConsole console;
  ScriptedPlatform& script = console.script();
  script.key('a', 100).key('b', 100);
  getKey();
  delayMs(30);  // the key comes 100 ms after the last one, not after the delay
  getKey();
  EXPECT_EQ(script.nowMs(), 200u);

  // Due at 200 + 50 = 250; the delay ends at 280, so the read adds no time.
  script.key('c', 50);
  delayMs(80);  // already due: read at once
  getKey();
  EXPECT_EQ(script.nowMs(), 280u);
}

TEST(ScriptedKeys, KeyWaitingConsumesNothingAndHonoursTheKeysTime) {
  ScriptedConsole console;
  ScriptedPlatform& script = console.script();
  // An empty script is no error here, unlike in getKey.
  EXPECT_FALSE(keyWaiting());
  script.key('k', 100);
  EXPECT_FALSE(keyWaiting());
  delayMs(99);
  EXPECT_FALSE(keyWaiting());
  delayMs(1);
  EXPECT_TRUE(keyWaiting());
  EXPECT_TRUE(keyWaiting());
  EXPECT_EQ(script.keysLeft(), 1u);
  EXPECT_EQ(getKey(), 'k');
}

TEST(ScriptedInterrupt, RaisedFromTheFirstWaitAtOrAfterItsTime) {
  {
    ScriptedConsole console;
    console.script().key('a').interrupt(15, 200).key('b');
    EXPECT_EQ(getKey(), 'a');
    try {
      getKey();
      FAIL() << "no interrupt";
    } catch (const Interrupted& i) {
      EXPECT_EQ(i.signal, 15);
    }
    EXPECT_EQ(console.script().nowMs(), 200u);
    EXPECT_EQ(getKey(), 'b');  // the program may go on reading after it
  }
  {
    ScriptedConsole console;
    console.script().interrupt(2, 50);
    delayMs(10);
    // The interrupt falls due at 50, inside the delay, but is thrown once the whole delay has
    // passed: 10 + 100 = 110.
    EXPECT_THROW(delayMs(100), Interrupted);
    EXPECT_EQ(console.script().nowMs(), 110u);
  }
  {
    ScriptedConsole console;
    console.script().interrupt(1, 50);
    EXPECT_FALSE(keyWaiting());
    // advance moves the time without throwing; the next console call raises what has come due.
    console.script().advance(50);
    EXPECT_THROW(keyWaiting(), Interrupted);
    EXPECT_EQ(console.script().keysLeft(), 0u);
  }
}

// A read with a deadline lets the virtual clock run to the deadline when
// the next key is due later, and otherwise reads as a blocking read does.
TEST(ScriptedKeys, AReadWithADeadlineStopsTheClockAtTheDeadline) {
  struct Case {
    const char* what;
    uint32_t keyAfterMs;  // the key 'k' is due this long after the start
    int64_t deadlineMs;   // after the start, on the practice clock
    int code;
    uint64_t nowAfter;
  };
  const Case cases[] = {
      {"the key comes first", 40, 100, 'k', 40},
      {"the key comes at the deadline", 100, 100, 'k', 100},
      {"the deadline comes first", 101, 100, Platform::kNoKey, 100},
      {"a deadline already past still takes a waiting key", 0, -50, 'k', 0},
      {"a deadline already past with no key waiting", 10, -50, Platform::kNoKey, 0},
  };
  for (const Case& c : cases) {
    ScriptedConsole console;
    ScriptedPlatform& script = console.script();
    script.key('k', c.keyAfterMs);
    const int64_t start = millisOf(clockNow());
    EXPECT_EQ(getKeyUntil(start + c.deadlineMs), c.code) << c.what;
    EXPECT_EQ(script.nowMs(), c.nowAfter) << c.what;
    EXPECT_EQ(script.presents(), 1u) << c.what;
  }

  ScriptedConsole console;
  ScriptedPlatform& script = console.script();
  bool acted = false;
  script.action([&acted] { acted = true; }, 30).interrupt(15, 30).key('k', 10);
  const int64_t start = millisOf(clockNow());
  // What the world does meanwhile happens on the way.
  EXPECT_EQ(getKeyUntil(start + 50), Platform::kNoKey);
  EXPECT_TRUE(acted);
  EXPECT_THROW(getKeyUntil(start + 100), Interrupted);
  EXPECT_EQ(script.nowMs(), 60u);
  EXPECT_EQ(getKeyUntil(start + 100), 'k');
  // A script run out ends a loop that would redraw for ever.
  EXPECT_THROW(getKeyUntil(start + 1000), ScriptEnd);
}

TEST(ScriptedRandom, GivesScriptedNumbersThenASeededSequenceInRange) {
  ScriptedConsole console;
  ScriptedPlatform& script = console.script();
  script.randoms({5, 32767, 0});
  EXPECT_EQ(randomNumber(), 5);
  EXPECT_EQ(randomNumber(), 32767);
  EXPECT_EQ(randomNumber(), 0);

  seedRandom(1234);
  EXPECT_EQ(script.seed(), 1234u);
  std::vector<int> first;
  for (int i = 0; i < 200; ++i) first.push_back(randomNumber());
  for (int r : first) ASSERT_TRUE(r >= 0 && r <= 32767) << r;
  EXPECT_NE(first[0], first[1]);
  // The same seed must restart the sequence from its first number.
  seedRandom(1234);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(randomNumber(), first[static_cast<size_t>(i)]) << i;
}

TEST(ScriptedClock, MonotonicClockAndCalendarBothRunWithVirtualTime) {
  ScriptedConsole console;
  ScriptedPlatform& script = console.script();
  script.setEpochMs(1'700'000'000'123);
  script.setClockMs(5'000'456);
  ClockReading r = clockNow();
  EXPECT_EQ(r.seconds, 5'000);
  EXPECT_EQ(r.millis, 456);
  EXPECT_EQ(calendarSeconds(), 1'700'000'000);
  // The two clocks have separate starting values, and both cross a second here: 456 + 900 gives
  // 1356 ms, 123 + 900 gives 1023 ms.
  script.advance(900);
  r = clockNow();
  EXPECT_EQ(r.seconds, 5'001);
  EXPECT_EQ(r.millis, 356);
  EXPECT_EQ(calendarSeconds(), 1'700'000'001);
}

// The system time set back and forward between keys: the calendar jumps at
// the step's time, the monotonic clock does not, and the keys after a step
// keep their own timing.
TEST(ScriptedClock, CalendarStepsMoveTheCalendarOnly) {
  ScriptedConsole console;
  ScriptedPlatform& script = console.script();
  script.setEpochMs(1'700'000'000'000);
  // The delays add up to these due times: a at 1000, the step back at 1500, b at 2000, the step
  // forward at 2100, c at 2200.
  script.key('a', 1000)
      .stepCalendar(-2000, 500)
      .key('b', 500)
      .stepCalendar(3'600'000, 100)
      .key('c', 100);

  EXPECT_EQ(getKey(), 'a');
  EXPECT_EQ(calendarSeconds(), 1'700'000'001);
  EXPECT_EQ(getKey(), 'b');
  EXPECT_EQ(script.nowMs(), 2000u);
  EXPECT_EQ(calendarSeconds(), 1'700'000'000);  // 2 s on, 2 s set back
  // The monotonic clock starts at 86,400 s when the script does not set it.
  EXPECT_EQ(clockNow().seconds, 86'400 + 2);
  delayMs(300);  // the step falls due inside the delay
  EXPECT_EQ(calendarSeconds(), 1'700'003'600);
  EXPECT_EQ(getKey(), 'c');
  EXPECT_EQ(script.nowMs(), 2300u);  // 100 ms after the step, at 2200
  EXPECT_EQ(clockNow().seconds, 86'400 + 2);
  EXPECT_EQ(clockNow().millis, 300);
  EXPECT_EQ(calendarSeconds(), 1'700'003'600);  // 2.3 s on, 2 s back, an hour forward

  // A step before 1970 still reads as whole seconds, rounded down.
  script.setEpochMs(0);
  // The 2300 ms passed and the earlier steps still count: 2300 - 2000 + 3,600,000 - 3,600,800 is
  // -500 ms, which cutting toward zero would turn into 0. The step is already due, so advancing by
  // 0 is enough to apply it.
  script.stepCalendar(-3'600'800);
  script.advance(0);
  EXPECT_EQ(calendarSeconds(), -1);
}

TEST(ScriptedAction, HappensAtItsTimeWhileTheProgramWaits) {
  ScriptedConsole console;
  ScriptedPlatform& script = console.script();
  std::vector<uint64_t> times;
  // Due times are 10 for a, 50 for the first action, 100 for b and 120 for the second action. Each
  // action notes the time at which it runs, which can be later than its due time.
  script.key('a', 10).action([&] { times.push_back(script.nowMs()); }, 40).key('b', 50);
  script.action([&] { times.push_back(script.nowMs()); }, 20);
  EXPECT_EQ(getKey(), 'a');
  EXPECT_TRUE(times.empty());
  EXPECT_FALSE(keyWaiting());
  delayMs(45);  // the action is due at 50 and happens in the delay's wait
  EXPECT_EQ(times, (std::vector<uint64_t>{55}));
  EXPECT_EQ(getKey(), 'b');
  EXPECT_EQ(script.nowMs(), 100u);  // 50 after the action's time
  // A read with only an action left lets it happen, then the script ends.
  EXPECT_THROW(getKey(), ScriptEnd);
  EXPECT_EQ(times, (std::vector<uint64_t>{55, 120}));
}

TEST(ScriptedLog, RecordsTonesDelaysAndBellsWithTheirTimes) {
  using Event = ScriptedPlatform::Event;
  ScriptedConsole console;
  ScriptedPlatform& script = console.script();
  soundOn(440);
  delayMs(20);
  soundOff();
  putChar(7);
  delayMs(5);
  soundOn(500);
  soundOff();

  // Each entry has a kind, a value (hertz or milliseconds) and the time it began, so the 20 ms
  // delay stands at 0 and the silence after it at 20.
  const std::vector<Event> want = {
      {Event::Tone, 440, 0}, {Event::Delay, 20, 0},  {Event::Silence, 0, 20}, {Event::Bell, 0, 20},
      {Event::Delay, 5, 20}, {Event::Tone, 500, 25}, {Event::Silence, 0, 25}};
  EXPECT_EQ(script.events(), want);
  // A tone is paired with the time until its silence; one switched off at once is still listed,
  // with length 0.
  const std::vector<std::pair<unsigned, unsigned>> tones = {{440, 20}, {500, 0}};
  EXPECT_EQ(script.tones(), tones);
  EXPECT_EQ(script.delays(), (std::vector<unsigned>{20, 5}));
}

TEST(ScriptedPresent, TheScreenIsShownAtWaitsOnly) {
  ScriptedConsole console;
  ScriptedPlatform& script = console.script();
  script.key('a').key('b');
  putText("hi");
  EXPECT_EQ(script.presents(), 0u);
  getKey();
  EXPECT_EQ(script.presents(), 1u);
  EXPECT_EQ(script.lastPresented().rowText(1).substr(0, 3), "hi ");
  putText("!");
  keyWaiting();
  delayMs(1);
  // getKey, keyWaiting and delayMs have each shown the screen once.
  EXPECT_EQ(script.presents(), 3u);
  EXPECT_EQ(script.lastPresented(), console::screen());
}

TEST(ScriptedConsoleTest, GivesAFreshScreenAndDetachesAtTheEnd) {
  {
    ScriptedConsole console;
    setAttribute(0x1E);
    putText("left over");
    EXPECT_TRUE(console::attached());
  }
  // The first console has to be gone before the next is made; its text and attribute must not
  // carry over.
  EXPECT_FALSE(console::attached());
  ScriptedConsole console;
  EXPECT_EQ(console::screen(), Screen{});
  EXPECT_EQ(&console::platform(), &console.script());
}

}  // namespace

namespace {

// A wait on a key and a descriptor: a key due comes first, news written to
// the descriptor ends the wait without the clock moving, and with nothing
// readable the deadline ends it.
TEST(ScriptedKeys, AWaitOnADescriptorEndsOnNewsAKeyOrTheDeadline) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ScriptedConsole console;
  ScriptedPlatform& script = console.script();
  script.setReadyWaitMs(10000);
  const char byte = 1;
  script.key('a', 10).news([&] { ASSERT_EQ(::write(fds[1], &byte, 1), 1); }, 100).key('b', 500);
  const int64_t start = millisOf(clockNow());
  EXPECT_EQ(getKeyOrReady(fds[0], start + 5000), 'a');
  EXPECT_EQ(getKeyOrReady(fds[0], start + 5000), Platform::kReady);
  EXPECT_EQ(script.nowMs(), 110u);
  char got = 0;
  ASSERT_EQ(::read(fds[0], &got, 1), 1);
  // Nothing more to read: the clock runs to the deadline, then to the key.
  EXPECT_EQ(getKeyOrReady(fds[0], start + 300), Platform::kNoKey);
  EXPECT_EQ(script.nowMs(), 300u);
  EXPECT_EQ(getKeyOrReady(fds[0], start + 5000), 'b');
  EXPECT_EQ(script.nowMs(), 610u);
  ::close(fds[0]);
  ::close(fds[1]);
}

}  // namespace
