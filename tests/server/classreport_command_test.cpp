// morvane --class-report as the command runs it, on the scripted console
// against the private cluster: the teacher's rows, and a server that can
// not be reached said after the screen, without the password.

#include <gtest/gtest.h>

#include "console/scripted.h"
#include "pgcluster.h"
#include "shell/classscreen.h"
#include "support/screen_expect.h"

namespace {

using pgtest::PgCluster;
using testsupport::row;

TEST(ClassReportCommand, ShowsTheClassFromTheServerAndLeavesOnAKey) {
  PgCluster* cluster = PgCluster::get();
  ASSERT_NE(cluster, nullptr);
  const std::string db = cluster->freshDatabase();
  // The scripted calendar's now, 2023-11-14 22:13:20 UTC, and an hour before.
  cluster->admin(db,
                 "INSERT INTO morvane.lines(id, learner, class, when_utc, mode, course_line, keys, "
                 "errors, seconds,"
                 " keys_per_minute, accuracy, wpm, words, ended, expected, typed, ms) VALUES"
                 " (gen_random_uuid(), 'alice', '4b', 1699996400, 'course', 3, 10, 2, 60, 10, 80, "
                 "2, 2, 'done',"
                 " '{97}', '{97}', '{0}'),"
                 " (gen_random_uuid(), 'bob', '5a', 1699996400, 'letter', 0, 10, 0, 6, 100, 100, "
                 "20, 2, 'done',"
                 " '{97}', '{97}', '{0}')");
  ScriptedConsole console;
  std::vector<std::string> seen;
  console.script().action([&] {
    for (int y = 1; y <= 5; ++y) seen.push_back(row(y));
  });
  console.script().key('q');
  const ProgramResult r =
      runClassReport(cluster->conninfo(db, "teacher") + " password=sesame", "4b");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.message, "");
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0], " Class report  Class 4b, 1 learner, week from 2023-11-13");
  // The connection string as shown: no password.
  EXPECT_EQ(seen[1].find("sesame"), std::string::npos) << seen[1];
  EXPECT_NE(seen[1].find("user=teacher"), std::string::npos) << seen[1];
  EXPECT_EQ(seen[3].substr(0, 30), " alice       4b      1       1");
  EXPECT_NE(seen[3].find("2023-11-14 A"), std::string::npos) << seen[3];
  EXPECT_EQ(seen[4], "");
}

TEST(ClassReportCommand, AServerNotThereIsSaidAfterTheScreenWithoutThePassword) {
  ScriptedConsole console;
  const ProgramResult r = runClassReport(
      "host=/nonexistent-morvane-socket dbname=class user=teacher password=sesame", "");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.message.rfind(
                "morvane: can not reach the class server (user=teacher dbname=class host=", 0),
            0u)
      << r.message;
  EXPECT_EQ(r.message.find("sesame"), std::string::npos) << r.message;
}

}  // namespace
