// morvane --drill as a whole: straight onto the drill, its lines typed and
// stored like any practice line, and out through the record, the time spent
// and the closing screens.

#include <csignal>

#include "shell/drillcommands.h"
#include "stats/store.h"
#include "support/line_record.h"
#include "tutor_fixture.h"

using testsupport::dump;
using testsupport::inside;
using testsupport::row;
using testsupport::text;

namespace {

class DrillEntryTest : public TutorTest {
 protected:
  void SetUp() override {
    TutorTest::SetUp();
    write("vx.txt",
          "the sample line tells a tale\n"
          "a tense tailor sat in the sea air\n");
  }

  ProgramResult drill(const std::vector<std::string>& args, unsigned wpm = 35, int goal = 0) {
    ended = false;
    try {
      return runDrill(args, wpm, goal);
    } catch (const ScriptEnd&) {
      ended = true;
      return {-1, {}};
    }
  }

  // The first line the drill gives for these files and no statistics: the
  // random generator is seeded from the scripted clock, so a run that stops
  // at the first key shows the line that the next run, on a fresh console,
  // gives again.
  std::string firstLine() {
    drill(files());
    EXPECT_TRUE(ended);
    return inside(8);
  }

  std::vector<stats::StoredLine> stored() const {
    stats::Store reader(path("vx.db"), stats::Store::Access::read);
    std::vector<stats::StoredLine> lines;
    reader.forEachLine([&](const stats::StoredLine& l) {
      lines.push_back(l);
      return true;
    });
    return lines;
  }
};

TEST_F(DrillEntryTest, StartsStraightOnTheDrillScreen) {
  drill(files());
  EXPECT_TRUE(ended);
  // No start prompt, no demonstration, no total time: the drill at once.
  EXPECT_EQ(inside(2), "Drill") << dump();
  EXPECT_EQ(inside(22), "                Press Esc to exit");
  EXPECT_EQ(inside(5).substr(0, 9), "  Focus: ");
  // No figures yet: row 5 says what to do with the new key.
  EXPECT_EQ(inside(5).substr(10), "   new key: type it a few times") << inside(5);
  EXPECT_EQ(inside(6).substr(0, 8), "  Keys: ");
  EXPECT_FALSE(inside(8).empty());
  EXPECT_TRUE(console.script().tones().empty()) << "the demonstration did not play";
}

TEST_F(DrillEntryTest, TheTargetSpeedComesFromTheCommandLine) {
  storeEarlierPractice();
  drill(files(), 60);
  EXPECT_NE(inside(5).find("target 200 ms  95 %"), std::string::npos) << inside(5);
}

TEST_F(DrillEntryTest, EscLeavesThroughTheRecordTheTimeSpentAndTheClosingScreen) {
  write("vx.rec", "2 100\n");
  const std::string line = firstLine();
  ASSERT_GT(line.size(), 2u);
  {
    ScriptedConsole typing;
    ScriptedPlatform& k = typing.script();
    // The line typed in 6 seconds, a key for its score, then Esc on the next.
    k.key(static_cast<uint8_t>(line[0]));
    k.key(static_cast<uint8_t>(line[1]), 6000 + 50);
    k.type(line.substr(2));
    k.key(' ');
    k.key(kEsc);
    drill(files());
    EXPECT_TRUE(ended);
    EXPECT_EQ(text(15, 10, 44), "You spent 0 Hr 0 Min 6 Sec typing this time.") << dump();
    // The record is written before the time is shown: the course position
    // kept, the seconds counted into the total.
    EXPECT_EQ(read("vx.rec"), "2 106\n");
  }
  ScriptedConsole again;
  again.script().key(kEsc).key(' ').key(' ');
  const auto done = drill(files());
  EXPECT_FALSE(ended);
  EXPECT_EQ(done.status, 0);
  EXPECT_EQ(read("vx.rec"), "2 106\n");
  EXPECT_EQ(row(1), "") << "the screen is cleared at the end";
}

TEST_F(DrillEntryTest, ARecordThatCannotBeWrittenIsReportedAsOnExit) {
  std::filesystem::create_directory(dir / "record-dir");
  keys().key(kEsc);
  drill({path("vx.txt"), path("vxcourse.txt"), path("uk.key"), path("record-dir")});
  EXPECT_TRUE(ended);
  EXPECT_EQ(row(1), "Error: can not write record file.") << dump();
  EXPECT_EQ(testsupport::attr(1, 1) & 0x0F, 7);
  EXPECT_EQ(row(5), "") << "the drill screen is cleared first";
  EXPECT_TRUE(std::filesystem::is_directory(dir / "record-dir"));
}

TEST_F(DrillEntryTest, ItsLinesAreStoredAsDrillLinesAndReadBackForTheNext) {
  const std::string line = firstLine();
  ASSERT_GT(line.size(), 2u);
  std::string typed = line;
  typed[1] = typed[1] == 'x' ? 'y' : 'x';
  ScriptedConsole typing;
  typing.script().key(static_cast<uint8_t>(typed[0]));
  typing.script().type(typed.substr(1), 150);
  typing.script().key(' ');  // the score, and the next line
  drill(files());
  EXPECT_TRUE(ended);
  const std::vector<stats::StoredLine> lines = stored();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].line.mode, "drill");
  EXPECT_EQ(lines[0].line.errors, 1u);
  ASSERT_EQ(lines[0].line.strikes.size(), line.size());
  EXPECT_EQ(lines[0].line.strikes[1].typed, static_cast<uint8_t>(typed[1]));
  EXPECT_EQ(inside(21).substr(0, 15), "     Keys/min: ");
}

TEST_F(DrillEntryTest, TheFocusComesFromTheStatisticsOfTheRecord) {
  storeEarlierPractice();
  drill(files());
  EXPECT_TRUE(ended);
  EXPECT_EQ(inside(5), "  Focus: e   600 ms  100 %   target 343 ms  95 %");
  const std::string line = inside(8);
  EXPECT_GT(std::count(line.begin(), line.end(), 'e'), 8) << line;
}

TEST_F(DrillEntryTest, RowSevenShowsTheDaysPracticeAgainstTheGoalAndTheStreakAcrossDays) {
  constexpr int64_t kNow = 1'700'000'000;  // the scripted calendar: 2023-11-14 22:13 UTC
  constexpr int64_t kDay = 86400;
  {
    stats::Store earlier(path("vx.db"));
    for (int64_t daysAgo : {1, 2})
      earlier.recordLine(testsupport::lineOf({.sample = "a",
                                              .when = kNow - daysAgo * kDay,
                                              .mode = daysAgo == 1 ? "text" : "course",
                                              .seconds = 900}));  // every mode counts
  }
  // Each run stops at its first key, on the drill's screen.
  drill(files());
  EXPECT_EQ(inside(7), "  Today 0 of 15 min   Streak 2 days") << dump();

  {
    stats::Store today(path("vx.db"));
    today.recordLine(testsupport::lineOf({.sample = "a", .when = kNow - 60, .seconds = 600}));
  }
  ScriptedConsole withGoal;
  drill(files(), 35, 10);
  EXPECT_EQ(inside(7), "  Today 10 of 10 min   Streak 3 days");

  // Two days on: the goal kept, the streak gone.
  ScriptedConsole later;
  later.script().setEpochMs((kNow + 2 * kDay) * 1000);
  drill(files());
  EXPECT_EQ(inside(7), "  Today 0 of 10 min   Streak 0 days");
}

TEST_F(DrillEntryTest, AnInterruptKeepsThePractisedSeconds) {
  write("vx.rec", "3 50\n");
  const std::string line = firstLine();
  ScriptedConsole typing;
  typing.script().key(static_cast<uint8_t>(line[0])).key(static_cast<uint8_t>(line[1]), 4000);
  typing.script().interrupt(SIGINT, 500);
  const auto result = drill(files());
  EXPECT_FALSE(ended);
  EXPECT_EQ(result.status, 128 + SIGINT);
  EXPECT_EQ(read("vx.rec"), "3 54\n");
}

TEST_F(DrillEntryTest, AMissingTemplateEndsItAsTheTutorDoes) {
  const auto result =
      drill({path("vx.txt"), path("vxcourse.txt"), path("none.key"), path("vx.rec")});
  EXPECT_FALSE(ended);
  EXPECT_EQ(result.status, 1);
  const std::string expected =
      "Error: " + path("none.key") + " can not open keyboard template --Quit now";
  EXPECT_EQ(result.message, expected);
  EXPECT_FALSE(exists("vx.rec"));
}

TEST_F(DrillEntryTest, AMissingSampleIsReportedAndTheKeysAreDrilledAlone) {
  keys().key(' ');
  drill({path("none.txt"), path("vxcourse.txt"), path("uk.key"), path("vx.rec")});
  EXPECT_TRUE(ended);
  EXPECT_EQ(inside(2), "Drill");
  const std::string line = inside(8);
  // The first six keys of the small keyboard's learning order.
  EXPECT_EQ(line.find_first_not_of(inside(6).substr(8) + " "), std::string::npos) << line;
}

}  // namespace

namespace {

TEST_F(DrillEntryTest, AGoalGivenToTheTutorIsKeptForTheDrill) {
  toMenu(keys());
  exitFromMenu(keys());
  try {
    runTutor(files(), 25);
  } catch (const ScriptEnd&) {
    FAIL() << "the tutor did not leave through Exit\n" << dump();
  }
  EXPECT_EQ(stats::Store(path("vx.db"), stats::Store::Access::read).goalMinutes(), 25);
  ScriptedConsole drillConsole;
  drill(files());
  EXPECT_EQ(inside(7), "  Today 0 of 25 min   Streak 0 days");
}

}  // namespace
