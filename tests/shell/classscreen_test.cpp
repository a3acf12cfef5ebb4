// The teacher's report screen, drawn from rows as the class server gives
// them: its columns, its flags in light red, and its scrolling keys.

#include "shell/classscreen.h"

#include "console/colors.h"
#include "console/scripted.h"
#include "support/screen_expect.h"

using testsupport::attr;
using testsupport::row;
using testsupport::rowsAre;
using testsupport::text;

namespace {

constexpr int64_t kNow = 1798113600;  // Thursday 2026-12-24 12:00 UTC
constexpr int64_t kToday = kNow / 86400;

stats::ClassRow learner(const std::string& name, uint32_t kpm) {
  stats::ClassRow r;
  r.learner = name;
  r.className = "4b";
  r.weekMinutes = 42.7;
  r.hasSpeed = true;
  r.medianKpm = kpm;
  r.hasChange = true;
  r.kpmChange = 12;
  r.accuracy = 96;
  r.courseLine = 7;
  r.drillKeys = {'e', 't', 'a', 'o', 'n'};
  r.weakKeys = {'f', 'j', ';'};
  r.lastDay = kToday;
  return r;
}

class ClassScreenTest : public ::testing::Test {
 protected:
  ScriptedConsole console;
  ScriptedPlatform& keys() { return console.script(); }
  bool show(const stats::ClassReport& report) {
    try {
      showClassReport(report, "4b", "host=lab dbname=class", kNow);
    } catch (const ScriptEnd&) {
      return false;
    }
    return true;
  }
};

TEST_F(ClassScreenTest, ARowPerLearnerWithItsFlags) {
  stats::ClassReport report;
  report.ok = true;
  report.rows.push_back(learner("alice", 165));
  stats::ClassRow bob = learner("bob-with-a-long-name", 90);
  bob.hasChange = false;
  bob.accuracy = 80;
  bob.lowAccuracy = true;
  bob.idle = true;
  bob.lastDay = kToday - 10;
  bob.weakKeys.clear();
  bob.courseLine = 0;
  bob.drillKeys = {'s', U'é'};
  report.rows.push_back(bob);
  EXPECT_FALSE(show(report));  // waits for the key that leaves
  EXPECT_TRUE(rowsAre(
      1, {
             " Class report  Class 4b, 2 learners, week from 2026-12-21",
             " host=lab dbname=class",
             " Learner     Class Min Keys/min Change Acc% Course Drill     Weak Last day   AI",
             " alice       4b     42      165    +12   96      7 e t a +2  fj;  2026-12-24",
             " bob-with-a~ 4b     42       90      -   80      - s é            2026-12-14 AI",
         }));
  EXPECT_TRUE(rowsAre(24, {" Flags: A accuracy under 90 %   I no practice for 7 days",
                           " Up, Down, PgUp, PgDn scroll; any other key leaves."}));
  EXPECT_EQ(attr(42, 4) & 0x0F, color::white);
  EXPECT_EQ(attr(42, 5) & 0x0F, color::lightRed);  // the low accuracy
  EXPECT_EQ(attr(67, 5) & 0x0F, color::lightRed);  // the last day of an idle learner
  EXPECT_EQ(attr(78, 5) & 0x0F, color::lightRed);
  EXPECT_EQ(attr(67, 4) & 0x0F, color::white);
}

// The drill's keys, the most struck first: up to three with a blank
// between them, then how many more, in the nine cells before the weak keys.
TEST_F(ClassScreenTest, TheDrillColumnShowsUpToThreeKeysAndHowManyMore) {
  const auto keysOf = [](size_t n) {
    std::vector<uint32_t> keys = {'e', 't', 'a'};
    for (size_t i = 3; i < n; ++i) keys.push_back(static_cast<uint32_t>(0x100 + i));
    keys.resize(n);
    return keys;
  };
  struct Case {
    size_t keys;
    const char* shown;
  };
  const std::vector<Case> cases = {
      {0, "-        "},   {1, "e        "},   {3, "e t a    "},       {4, "e t a +1 "},
      {102, "e t a +99"}, {103, "e t +101 "}, {100'002, "e +100001"},
  };
  stats::ClassReport report;
  report.ok = true;
  for (const Case& c : cases) {
    stats::ClassRow r = learner("learner" + std::to_string(report.rows.size()), 100);
    r.drillKeys = keysOf(c.keys);
    report.rows.push_back(r);
  }
  EXPECT_FALSE(show(report));
  for (size_t i = 0; i < cases.size(); ++i) {
    const int y = classscreen::kFirstRow + static_cast<int>(i);
    EXPECT_EQ(text(52, y, 10), std::string(cases[i].shown) + " ") << cases[i].keys;
    EXPECT_EQ(text(62, y, 3), "fj;") << cases[i].keys;
  }
}

TEST_F(ClassScreenTest, ScrollsALongClassAndLeavesOnAnyOtherKey) {
  stats::ClassReport report;
  report.ok = true;
  for (int i = 0; i < 45; ++i)
    report.rows.push_back(learner("learner" + std::to_string(100 + i), 100));
  const auto firstShown = [] { return row(classscreen::kFirstRow).substr(1, 10); };
  const auto lastShown = [] {
    return row(classscreen::kFirstRow + classscreen::kRows - 1).substr(1, 10);
  };

  // Each key's screen is looked at as the next key is awaited.
  struct Step {
    int scan;
    const char* first;
    const char* last;
  } steps[] = {
      {80, "learner101", "learner119"},  // Down
      {81, "learner120", "learner138"},  // PgDn
      {81, "learner126", "learner144"},  // PgDn: no further than the end
      {80, "learner126", "learner144"},  // Down at the end
      {72, "learner125", "learner143"},  // Up
      {73, "learner106", "learner124"},  // PgUp
      {73, "learner100", "learner118"},  // PgUp: back at the top
      {79, "learner126", "learner144"},  // End
      {71, "learner100", "learner118"},  // Home
  };
  std::vector<std::string> seen;
  keys().action([&] { seen.push_back(row(classscreen::kKeysRow)); });
  for (const Step& s : steps)
    keys().extended(s.scan).action([&] { seen.push_back(firstShown() + " " + lastShown()); });
  keys().key('q');
  EXPECT_TRUE(show(report));  // left on the ordinary key
  ASSERT_EQ(seen.size(), std::size(steps) + 1);
  EXPECT_NE(seen[0].find("1-19 of 45"), std::string::npos) << seen[0];
  for (size_t i = 0; i < std::size(steps); ++i)
    EXPECT_EQ(seen[i + 1], std::string(steps[i].first) + " " + steps[i].last) << "step " << i;
}

TEST_F(ClassScreenTest, AnEmptyClassSaysSo) {
  stats::ClassReport report;
  report.ok = true;
  EXPECT_FALSE(show(report));
  EXPECT_EQ(row(1), " Class report  Class 4b, 0 learners, week from 2026-12-21");
  EXPECT_EQ(row(classscreen::kFirstRow), " No lines on the server yet.");
}

}  // namespace
