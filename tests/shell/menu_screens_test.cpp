// The drill and the statistics screen opened from the main menu: the row
// that names them, into each and back, and the drill's seconds counted into
// the run as every mode's are.

#include <csignal>
#include <functional>

#include "console/colors.h"
#include "stats/store.h"
#include "tutor_fixture.h"

using testsupport::attr;
using testsupport::dump;
using testsupport::inside;
using testsupport::row;
using testsupport::text;

namespace {

class MenuScreensTest : public TutorTest {
 protected:
  void SetUp() override {
    TutorTest::SetUp();
    write("vx.txt", "the sample line tells a tale\n");
  }

  // The drill's first line from the menu: the generator is seeded from the
  // scripted clock, so a run that stops on the drill's screen shows the line
  // that the next run, on a fresh console, gives again.
  std::string firstDrillLine() {
    ScriptedConsole peek;
    toMenu(peek.script()).key('d');
    run(files());
    EXPECT_TRUE(ended);
    EXPECT_EQ(inside(2), "Drill") << dump();
    return inside(8);
  }

  // From the menu: D, the drill's first line typed in 3 s, a key for its
  // score, Esc on the next line, then R.
  void drillThenResults(ScriptedPlatform& k, const std::string& line) {
    toMenu(k).key('D');
    k.key(static_cast<uint8_t>(line[0]));
    k.key(static_cast<uint8_t>(line[1]), 3000 + 50);
    k.type(line.substr(2));
    k.key(' ').key(kEsc);
    k.key('R');
  }
};

TEST_F(MenuScreensTest, TheRowBelowTheBoxNamesTheDrillAndTheResults) {
  toMenu(keys());
  run(files());
  ASSERT_TRUE(ended);
  EXPECT_EQ(row(22),
            "║" + std::string(27, ' ') + "D Drill   R Results" + std::string(32, ' ') + "║");
  for (int x = 29; x < 48; ++x) {
    const bool letter = x == 29 || x == 39;
    EXPECT_EQ(attr(x, 22),
              attributeOf(letter ? color::lightMagenta : color::lightGrey, color::blue))
        << "column " << x;
  }
  // The box and its items stand as they were.
  EXPECT_EQ(text(28, 20, 25), "╚═══════════════════════╝");
  EXPECT_EQ(text(30, 18, 6), "0 Exit");
  EXPECT_EQ(row(21),
            "║                                                                              ║");
  EXPECT_EQ(row(23),
            "║                                                                              ║");
}

TEST_F(MenuScreensTest, DAndROpenTheDrillAndTheResultsInEitherCase) {
  struct Case {
    int key;
    int x, y;
    std::string expected;
  } cases[] = {
      {'D', 2, 2, "Drill"},
      {'d', 2, 2, "Drill"},
      {'R', 2, 1, "Statistics"},
      {'r', 2, 1, "Statistics"},
  };
  for (const auto& c : cases) {
    ScriptedConsole fresh;
    toMenu(fresh.script()).key(c.key);
    run(files());
    EXPECT_TRUE(ended);
    EXPECT_EQ(text(c.x, c.y, static_cast<int>(c.expected.size())), c.expected)
        << "key " << c.key << "\n"
        << dump();
  }
  // Neither makes a database by looking.
  EXPECT_FALSE(exists("vx.db"));
  EXPECT_EQ(text(4, 4, 18), "No statistics yet.");
}

// The results show the course line reached in this run, not the one it
// started at.
TEST_F(MenuScreensTest, TheResultsShowTheCourseLineReached) {
  write("vx.rec", "1 0\n");
  toMenu(keys()).key('1').key('c');
  keys().type("first course line").key(' ');  // line 1 done, its score shown
  keys().key(' ').key(kEsc).key(kEsc);        // on to line 2, left, and to the menu
  keys().key('R');
  run(files());
  ASSERT_TRUE(ended);
  EXPECT_NE(row(2).find("Course line 2 of 3 (66 %)"), std::string::npos) << dump();
}

TEST_F(MenuScreensTest, TheDrillsSecondsCountIntoTheRunAndTheResultsShowThem) {
  write("vx.rec", "1 100\n");
  const std::string line = firstDrillLine();
  ASSERT_GT(line.size(), 2u);

  // Esc leaves the drill for the menu; R shows the results with the drill's
  // line and the 3 s of this run in the practice time, on the background of
  // the colour word.
  {
    ScriptedConsole tour;
    drillThenResults(tour.script(), line);
    run(files());
    ASSERT_TRUE(ended);
    EXPECT_EQ(text(14, 1, 40), "Practice time 0 Hr 1 Min 43 Sec, 1 lines") << dump();
    EXPECT_EQ(attr(14, 1) >> 4, color::blue);
    EXPECT_EQ(text(2, 25, 23), "Press any key to leave.");
  }
  // Any key goes back to the menu; Exit saves the seconds in the record.
  ScriptedConsole tour;
  drillThenResults(tour.script(), line);
  tour.script().key('x').key('0').key(' ').key(' ');
  const auto result = run(files());
  EXPECT_FALSE(ended);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(read("vx.rec"), "1 103\n");

  stats::Store reader(path("vx.db"), stats::Store::Access::read);
  std::vector<std::string> modes;
  reader.forEachLine([&](const stats::StoredLine& l) {
    modes.push_back(l.line.mode);
    return true;
  });
  // The line of each of the two runs.
  EXPECT_EQ(modes, (std::vector<std::string>{"drill", "drill"}));
}

TEST_F(MenuScreensTest, LeavingEitherComesBackToTheMenu) {
  struct Case {
    const char* name;
    std::function<void(ScriptedPlatform&)> keys;
  };
  const Case cases[] = {
      {"Esc in the drill", [](ScriptedPlatform& k) { k.key('d').key(kEsc); }},
      {"a key on the results", [](ScriptedPlatform& k) { k.key('r').key('q'); }},
      {"a function key on the results", [](ScriptedPlatform& k) { k.key('R').extended(59); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedConsole fresh;
    toMenu(fresh.script());
    c.keys(fresh.script());
    run(files());
    EXPECT_TRUE(ended);
    EXPECT_EQ(text(35, 10, 9), "Main Menu") << dump();
    EXPECT_EQ(text(29, 22, 19), "D Drill   R Results");
    EXPECT_EQ(attr(35, 10) >> 4, color::blue);
  }
}

// As from the command line: the target speed and the daily goal given, and
// the figures of the practice stored before.
TEST_F(MenuScreensTest, TheDrillTakesTheTargetSpeedAndTheGoalOfTheCommandLine) {
  storeEarlierPractice();
  toMenu(keys());
  keys().key('d');
  try {
    runTutor(files(), 25, {}, 60);
    ADD_FAILURE() << "the tutor ended without waiting";
  } catch (const ScriptEnd&) {
  }
  EXPECT_NE(inside(5).find("target 200 ms  95 %"), std::string::npos) << dump();
  EXPECT_EQ(inside(7).rfind("  Today 0 of 25 min", 0), 0u) << inside(7);
}

TEST_F(MenuScreensTest, WithoutASampleTheDrillDrillsTheKeysAlone) {
  // The start prompt, the missing sample's message, the total time: the menu.
  keys().key(' ').key(' ').key(' ').key('d');
  run({path("none.txt"), path("vxcourse.txt"), path("uk.key"), path("vx.rec")});
  ASSERT_TRUE(ended);
  EXPECT_EQ(inside(2), "Drill") << dump();
  const std::string line = inside(8);
  EXPECT_FALSE(line.empty());
  EXPECT_EQ(line.find_first_not_of("abcdefghijklmnopqrstuvwxyz "), std::string::npos) << line;
}

TEST_F(MenuScreensTest, AnInterruptInTheDrillSavesItsSeconds) {
  write("vx.rec", "2 10\n");
  const std::string line = firstDrillLine();
  ScriptedConsole typing;
  toMenu(typing.script()).key('d');
  typing.script().key(static_cast<uint8_t>(line[0])).key(static_cast<uint8_t>(line[1]), 4000);
  typing.script().interrupt(SIGTERM, 1050);
  const auto result = run(files());
  EXPECT_FALSE(ended);
  EXPECT_EQ(result.status, 128 + SIGTERM);
  EXPECT_EQ(read("vx.rec"), "2 15\n");
}

TEST_F(MenuScreensTest, ResultsThatCannotBeReadAreReportedAndTheMenuGoesOn) {
  write("vx.db", std::string(4096, 'x'));
  toMenu(keys());
  keys().key('r');
  run(files());
  ASSERT_TRUE(ended);
  EXPECT_EQ(text(15, 20, 35), "Sorry, can not read the statistics:") << dump();
  EXPECT_EQ(text(15, 21, 22), "file is not a database");
  {
    ScriptedConsole again;
    toMenu(again.script()).key('r').key(kEsc);  // Esc only dismisses it
    run(files());
    EXPECT_TRUE(ended);
    EXPECT_EQ(text(35, 10, 9), "Main Menu") << dump();
  }
  EXPECT_EQ(read("vx.db"), std::string(4096, 'x'));
}

}  // namespace
