// morvane --class-watch as the command runs it, on the scripted console
// against the private cluster: the day's rows, a learner's line on the
// board before the console's clock moves on a second, a row turning light
// grey after 5 minutes without a line, and a server not there at the start.

#include "shell/classwatch.h"

#include <gtest/gtest.h>

#include <ctime>
#include <regex>

#include "console/colors.h"
#include "console/scripted.h"
#include "pgcluster.h"
#include "support/screen_expect.h"

namespace {

using pgtest::PgCluster;
using testsupport::attr;
using testsupport::row;
using namespace std::chrono_literals;

// A line of `learner` in class 4b stored now, as that learner's own role.
void practise(PgCluster& cluster, const std::string& db, const std::string& learner,
              const char* mode, int wpm) {
  stats::PgConnection c;
  ASSERT_TRUE(c.connect(cluster.conninfo(db, learner))) << c.error();
  ASSERT_TRUE(c.exec("INSERT INTO morvane.lines(id, class, when_utc, mode, course_line, keys,"
                     " errors, seconds, keys_per_minute, accuracy, wpm, words, ended, expected,"
                     " typed, ms) VALUES(gen_random_uuid(), '4b', $1, $2, 0, 500, 3, 90, $3, 94,"
                     " $4, 10, 'done', '{97}', '{97}', '{0}')",
                     {std::to_string(std::time(nullptr)), mode, std::to_string(wpm * 5),
                      std::to_string(wpm)})
                  .ok())
      << c.error();
}

int foreground(int y) { return attr(2, y) & 0x0F; }

TEST(ClassWatchCommand, ShowsEachLineAsItArrivesAndGreysAQuietRow) {
  PgCluster* cluster = PgCluster::get();
  ASSERT_NE(cluster, nullptr);
  const std::string db = cluster->freshDatabase();
  practise(*cluster, db, "alice", "drill", 30);
  practise(*cluster, db, "bob", "course", 20);
  // Bob's line came six minutes ago.
  cluster->admin(db,
                 "UPDATE morvane.lines SET received = received - interval '6 minutes'"
                 " WHERE learner = 'bob'");

  ScriptedConsole console;
  // The board's thread answers in real time: after carol's line the board
  // is given up to 20 s of it (a loaded machine's) before the script's
  // clock moves on; her row must then stand before a second of that clock.
  console.script().setReadyWaitMs(20000);
  std::vector<std::string> first, second, later;
  std::vector<int> firstColours, laterColours;
  const auto capture = [](std::vector<std::string>& rows, std::vector<int>* colours) {
    for (int y = 1; y <= 25; ++y) rows.push_back(row(y));
    if (colours != nullptr)
      for (int y = classwatch::kFirstRow; y < classwatch::kFirstRow + 3; ++y)
        colours->push_back(foreground(y));
  };
  console.script().action([&] { capture(first, &firstColours); });
  console.script().news([&] { practise(*cluster, db, "carol", "sentence", 45); });
  // Within a second of carol's line, on the console's clock.
  console.script().action([&] { capture(second, nullptr); }, 999);
  console.script().action([&] { capture(later, &laterColours); }, 300'000);
  console.script().key('q');
  const ProgramResult r =
      runClassWatch(cluster->conninfo(db, "teacher"), "4b", {.keepAlive = 600s, .answer = 10s});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.message, "");

  ASSERT_EQ(first.size(), 25u);
  EXPECT_EQ(first[0], " Class board  Class 4b, 2 learners today");
  EXPECT_NE(first[1].find("user=teacher"), std::string::npos) << first[1];
  EXPECT_EQ(first[2], " Learner     Class Mode       Keys/min  WPM  Acc%  Min today  Last line");
  EXPECT_EQ(first[3].substr(0, 60), " alice       4b    drill           150   30    94          1");
  EXPECT_EQ(first[4].substr(0, 60), " bob         4b    course          100   20    94          1");
  // The time of day the line arrived.
  EXPECT_TRUE(std::regex_match(first[3].substr(62), std::regex("[0-2][0-9]:[0-5][0-9]:[0-5][0-9]")))
      << first[3];
  EXPECT_EQ(first[5], "");
  EXPECT_EQ(first[22], " Light grey: no line for 5 minutes.");
  EXPECT_EQ(first[23], " Watching: each line shows as it reaches the server.");
  EXPECT_EQ(first[24], " Up, Down, PgUp, PgDn scroll; any other key leaves.");
  // Alice practised just now; bob's row is grey.
  EXPECT_EQ(firstColours[0], color::white);
  EXPECT_EQ(firstColours[1], color::lightGrey);

  ASSERT_EQ(second.size(), 25u);
  EXPECT_EQ(second[0], " Class board  Class 4b, 3 learners today");
  EXPECT_EQ(second[5].substr(0, 60),
            " carol       4b    sentence        225   45    94          1");

  // Five minutes on, with no line since, every row is grey.
  EXPECT_EQ(laterColours, (std::vector<int>{color::lightGrey, color::lightGrey, color::lightGrey}));
}

TEST(ClassWatchCommand, AServerNotThereAtTheStartIsStatusOne) {
  ScriptedConsole console;
  const ProgramResult r = runClassWatch(
      "host=/nonexistent-morvane-socket dbname=class user=teacher password=sesame", "");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.message.rfind("morvane: can not reach the class server (", 0), 0u) << r.message;
  EXPECT_EQ(r.message.find("sesame"), std::string::npos) << r.message;
}

}  // namespace
