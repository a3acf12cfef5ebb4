// Sending lines to the class server: exactly once, as the learner who
// connects, and never holding the person up when the server is away or
// silent.

#include "classroom/sender.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>

#include "outbox_fixture.h"
#include "pgcluster.h"
#include "support/held_time.h"
#include "support/temp_folder.h"

namespace {

using namespace std::chrono_literals;
using pgtest::MemoryOutbox;
using pgtest::PgCluster;
using pgtest::typedLine;
using Clock = std::chrono::steady_clock;
using heldtime::heldBy;
using heldtime::kSlowdown;

long long serverCount(PgCluster& cluster, const std::string& db,
                      const std::string& where = "true") {
  stats::PgResult r = cluster.admin(db, "SELECT count(*) FROM morvane.lines WHERE " + where);
  return r.rows() == 1 ? r.integer(0, 0) : -1;
}

TEST(Sender, EachLineArrivesOnceAsTheLearnerWhoConnected) {
  PgCluster* cluster = PgCluster::get();
  ASSERT_NE(cluster, nullptr);
  const std::string db = cluster->freshDatabase();
  MemoryOutbox outbox;
  for (int i = 0; i < 5; ++i) outbox.add(typedLine("asdf jkl", 1700000000 + i));
  // The answers are lost: the same lines go again and again.
  outbox.forgetMarks = true;
  {
    stats::LineSender sender(cluster->conninfo(db, "alice"), "4b", outbox);
    EXPECT_FALSE(sender.drain(300ms));
    EXPECT_GE(sender.sent(), 10u);
  }
  outbox.forgetMarks = false;
  stats::LineSender sender(cluster->conninfo(db, "alice"), "4b", outbox, {});
  ASSERT_TRUE(sender.drain(5s)) << sender.reason();
  EXPECT_EQ(sender.warning(), "");
  EXPECT_EQ(serverCount(*cluster, db), 5);
  EXPECT_EQ(serverCount(*cluster, db, "learner = 'alice' AND class = '4b'"), 5);

  // Everything of a line comes across: its figures and every strike.
  stats::PgResult r = cluster->admin(db,
                                     "SELECT mode, keys, errors, seconds, ended, expected, typed, "
                                     "ms FROM morvane.lines WHERE id = '" +
                                         outbox.lines[0].uuid + "'");
  ASSERT_EQ(r.rows(), 1);
  EXPECT_EQ(r.text(0, 0), "sentence");
  EXPECT_EQ(r.integer(0, 1), 8);
  EXPECT_EQ(r.integer(0, 2), 1);
  EXPECT_DOUBLE_EQ(r.real(0, 3), outbox.lines[0].line.seconds);
  EXPECT_EQ(r.text(0, 4), "done");
  EXPECT_EQ(r.text(0, 5), "{97,115,100,102,32,106,107,108}");
  EXPECT_EQ(r.text(0, 6), "{97,35,100,102,32,106,107,108}");
  EXPECT_EQ(r.text(0, 7), "{0,200,200,200,200,200,200,200}");
}

TEST(Sender, ABatchLargerThanOneStatementArrivesWhole) {
  PgCluster* cluster = PgCluster::get();
  ASSERT_NE(cluster, nullptr);
  const std::string db = cluster->freshDatabase();
  MemoryOutbox outbox;
  for (int i = 0; i < 450; ++i)
    outbox.add(typedLine("fj", 1700000000 + i, i % 2 ? "drill" : "course"));
  stats::LineSender sender(cluster->conninfo(db, "bob"), "", outbox);
  ASSERT_TRUE(sender.drain(10s)) << sender.reason();
  EXPECT_EQ(serverCount(*cluster, db, "learner = 'bob' AND class = ''"), 450);
}

TEST(Sender, AServerThatIsNotThereCostsNoTimeAndSaysWhy) {
  MemoryOutbox outbox;
  for (int i = 0; i < 3; ++i) outbox.add(typedLine("abc", 1700000000 + i));
  stats::LineSender sender(
      "host=/nonexistent-morvane-socket port=5432 dbname=x user=alice password=sesame", "", outbox);
  EXPECT_LT(heldBy([&] { sender.pumpLine(); }), kSlowdown * 50ms);
  EXPECT_EQ(sender.waiting(), 3u);
  const std::string w = sender.warning();
  EXPECT_EQ(w.rfind("morvane: 3 lines wait for the server (", 0), 0u) << w;
  EXPECT_NE(w.find("No such file or directory"), std::string::npos) << w;
  EXPECT_EQ(w.find("sesame"), std::string::npos) << w;
  // Given up until later: the next line's end does not try again at once.
  EXPECT_LT(heldBy([&] { sender.pumpLine(); }), kSlowdown * 5ms);
}

// A socket that takes connections and never answers: a server hung or
// behind a network that swallows everything.
struct SilentServer {
  testsupport::TempFolder socketFolder{"silent"};
  const std::string folder = socketFolder.path().string();
  std::string path;
  int fd = -1;
  SilentServer() {
    path = socketFolder.file(".s.PGSQL.5432");
    fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(::listen(fd, 8), 0);
  }
  ~SilentServer() { ::close(fd); }
};

TEST(Sender, ASilentServerNeverHoldsALineEndLongerThanItsBudget) {
  SilentServer silent;
  MemoryOutbox outbox;
  outbox.add(typedLine("abc", 1700000000));
  stats::SenderTimes times;
  times.connectTimeout = 300ms;
  stats::LineSender sender("host=" + silent.folder + " port=5432 dbname=x user=alice", "", outbox,
                           times);
  Clock::duration longest{};
  const auto start = Clock::now();
  while (Clock::now() - start < 500ms) {
    longest = std::max(longest, heldBy([&] { sender.pumpLine(); }));
    std::this_thread::sleep_for(20ms);  // the person types the next line
  }
  // The budget, and a little for the sender's own work after it: never
  // anything near the 300 ms the connection is given. Time the machine
  // gave to other work does not count, so load cannot fail this.
  EXPECT_LT(longest, times.lineBudget + kSlowdown * 5ms);
  EXPECT_EQ(sender.waiting(), 1u);
  EXPECT_EQ(sender.reason(), "the server did not answer in time");
}

TEST(Sender, ARoleOutsideTheClassKeepsItsLinesWaitingWithTheServersWords) {
  PgCluster* cluster = PgCluster::get();
  ASSERT_NE(cluster, nullptr);
  const std::string db = cluster->freshDatabase();
  cluster->admin("postgres", "CREATE ROLE visitor LOGIN");
  MemoryOutbox outbox;
  outbox.add(typedLine("abc", 1700000000));
  stats::LineSender sender(cluster->conninfo(db, "visitor"), "", outbox);
  EXPECT_FALSE(sender.drain(1s));
  EXPECT_NE(sender.reason().find("permission denied"), std::string::npos) << sender.reason();
  EXPECT_EQ(serverCount(*cluster, db), 0);
}

TEST(Sender, FiguresBeyondTheServersColumnsDoNotHoldTheLinesAfterThem) {
  PgCluster* cluster = PgCluster::get();
  ASSERT_NE(cluster, nullptr);
  const std::string db = cluster->freshDatabase();
  MemoryOutbox outbox;
  stats::LineRecord odd = typedLine("ab", 1700000000);
  odd.strikes[1].ms = 4000000000u;  // a pause of weeks, or a 32-bit wrap
  odd.keys = UINT32_MAX;
  odd.seconds = std::nan("");
  outbox.add(odd);
  outbox.add(typedLine("cd", 1700000001));
  stats::LineSender sender(cluster->conninfo(db, "alice"), "", outbox);
  ASSERT_TRUE(sender.drain(5s)) << sender.reason();
  stats::PgResult r =
      cluster->admin(db, "SELECT ms[2], keys, seconds FROM morvane.lines ORDER BY when_utc");
  ASSERT_EQ(r.rows(), 2);
  EXPECT_EQ(r.integer(0, 0), 2147483647);
  EXPECT_EQ(r.integer(0, 1), 2147483647);
  EXPECT_EQ(r.real(0, 2), 0.0);
}

}  // namespace
