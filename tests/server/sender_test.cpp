// Sending lines to the class server: exactly once, as the learner who
// connects, and never holding the person up when the server is away or
// silent.

#include "classroom/sender.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>

#include "classroom/serverlink.h"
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
  for (int i = 0; i < 5; ++i) outbox.add(typedLine("asdf jkl", 1700000000 + i, "sentence", "4b"));
  // The answers are lost: the same lines go again and again.
  outbox.forgetMarks = true;
  {
    stats::LineSender sender(cluster->conninfo(db, "alice"), outbox);
    EXPECT_FALSE(sender.drain(300ms));
    EXPECT_GE(sender.sent(), 10u);
  }
  outbox.forgetMarks = false;
  stats::LineSender sender(cluster->conninfo(db, "alice"), outbox);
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
  stats::LineSender sender(cluster->conninfo(db, "bob"), outbox);
  ASSERT_TRUE(sender.drain(10s)) << sender.reason();
  EXPECT_EQ(serverCount(*cluster, db, "learner = 'bob' AND class = ''"), 450);
}

TEST(Sender, AServerThatIsNotThereCostsNoTimeAndSaysWhy) {
  MemoryOutbox outbox;
  for (int i = 0; i < 3; ++i) outbox.add(typedLine("abc", 1700000000 + i));
  stats::LineSender sender(
      "host=/nonexistent-morvane-socket port=5432 dbname=x user=alice password=sesame", outbox);
  EXPECT_LT(heldBy([&] { sender.pump(4ms); }), kSlowdown * 50ms);
  EXPECT_EQ(sender.waiting(), 3u);
  const std::string w = sender.warning();
  EXPECT_EQ(w.rfind("morvane: 3 lines wait for the server (", 0), 0u) << w;
  EXPECT_NE(w.find("No such file or directory"), std::string::npos) << w;
  EXPECT_EQ(w.find("sesame"), std::string::npos) << w;
}

// After each failure the next try waits twice as long as the last, up to
// its longest; a success starts again from the first wait.
TEST(Sender, EachFailureWaitsTwiceAsLongAsTheLastUpToTheLongest) {
  MemoryOutbox outbox;
  outbox.add(typedLine("abc", 1700000000));
  stats::SenderTimes times;
  times.retryAfter = 200ms;
  times.longestRetry = 700ms;
  stats::LineSender sender("host=/nonexistent-morvane-socket port=5432 dbname=x user=alice", outbox,
                           times);
  for (const auto wait : {200ms, 400ms, 700ms, 700ms}) {
    sender.tryNow();
    sender.pump(4ms);
    ASSERT_TRUE(sender.resting());
    const auto left = sender.nextWork() - Clock::now();
    EXPECT_LE(left, wait);
    EXPECT_GT(left, wait - 100ms);
  }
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

TEST(Sender, ASilentServerHoldsNoLineEndAndIsGivenUpAfterItsLimit) {
  SilentServer silent;
  MemoryOutbox store;
  stats::SenderTimes times;
  times.connectTimeout = 300ms;
  stats::LineSender sender("host=" + silent.folder + " port=5432 dbname=x user=alice", store,
                           times);
  stats::SendingThread sending(sender);
  stats::ServerSink sink(store, sending, "alice", "host=x port=5432 dbname=x", "");
  Clock::duration longest{};
  const auto start = Clock::now();
  int64_t when = 1700000000;
  while (Clock::now() - start < 500ms) {
    const stats::LineRecord line = typedLine("abc", when++);
    longest = std::max(longest, heldBy([&] { sink.recordLine(line); }));
    std::this_thread::sleep_for(20ms);  // the person types the next line
  }
  // A line's end stores the line and wakes the thread: it never waits for
  // the server. Time the machine gave to other work does not count.
  EXPECT_LT(longest, kSlowdown * 2ms);
  EXPECT_EQ(store.lines.front().line.learner, "alice");
  // The end waits for the connection in hand, not for the next try.
  EXPECT_FALSE(sending.finish(2s));
  EXPECT_EQ(sender.reason(), "the server did not answer in time");
  EXPECT_EQ(sender.waiting(), store.lines.size());
}

TEST(Sender, ARoleOutsideTheClassKeepsItsLinesWaitingWithTheServersWords) {
  PgCluster* cluster = PgCluster::get();
  ASSERT_NE(cluster, nullptr);
  const std::string db = cluster->freshDatabase();
  cluster->admin("postgres", "CREATE ROLE visitor LOGIN");
  MemoryOutbox outbox;
  outbox.add(typedLine("abc", 1700000000));
  stats::LineSender sender(cluster->conninfo(db, "visitor"), outbox);
  EXPECT_FALSE(sender.drain(1s));
  EXPECT_NE(sender.reason().find("permission denied"), std::string::npos) << sender.reason();
  EXPECT_EQ(serverCount(*cluster, db), 0);
}

// Lines the server refuses for what they hold: a figure out of its limits,
// an id that is no UUID. Each is set aside; the lines around them arrive.
TEST(Sender, ARefusedLineIsSetAsideAndTheOthersArrive) {
  PgCluster* cluster = PgCluster::get();
  ASSERT_NE(cluster, nullptr);
  const std::string db = cluster->freshDatabase();
  MemoryOutbox outbox;
  outbox.add(typedLine("ab", 1700000000));
  stats::LineRecord odd = typedLine("cd", 1700000001);
  odd.seconds = std::nan("");
  outbox.add(odd);
  outbox.add(typedLine("ef", 1700000002));
  outbox.add(typedLine("gh", 1700000003));
  outbox.lines[3].uuid = "not-a-uuid";
  outbox.add(typedLine("ij", 1700000004));
  stats::LineSender sender(cluster->conninfo(db, "alice"), outbox);
  ASSERT_TRUE(sender.drain(5s)) << sender.reason();
  stats::PgResult r = cluster->admin(db, "SELECT when_utc FROM morvane.lines ORDER BY when_utc");
  ASSERT_EQ(r.rows(), 3);
  EXPECT_EQ(r.integer(0, 0), 1700000000);
  EXPECT_EQ(r.integer(1, 0), 1700000002);
  EXPECT_EQ(r.integer(2, 0), 1700000004);
  EXPECT_EQ(sender.setAside(), 2u);
  ASSERT_EQ(outbox.refusals.size(), 2u);
  EXPECT_NE(outbox.refusals[0].find("check constraint"), std::string::npos) << outbox.refusals[0];
  EXPECT_NE(outbox.refusals[1].find("uuid"), std::string::npos) << outbox.refusals[1];
  EXPECT_EQ(sender.warning().rfind("morvane: 2 lines were set aside: the server refused them (", 0),
            0u)
      << sender.warning();
  // A line after them goes in a batch of its own again.
  outbox.add(typedLine("kl", 1700000005));
  outbox.add(typedLine("mn", 1700000006));
  ASSERT_TRUE(sender.drain(5s)) << sender.reason();
  EXPECT_EQ(serverCount(*cluster, db), 5);
}

// Counts how often the sending thread looks at what waits.
struct CountingOutbox : MemoryOutbox {
  std::atomic<int> counts{0};
  uint64_t unsentCount() override {
    ++counts;
    return MemoryOutbox::unsentCount();
  }
};

// With its line sent and the connection kept, the thread sleeps until the
// next line: it does not turn over, reading the outbox, while nothing
// waits. And the end, with nothing waiting, does not wait.
TEST(SendingThread, NothingWaitingIsNoWorkAndNoWaitAtTheEnd) {
  PgCluster* cluster = PgCluster::get();
  ASSERT_NE(cluster, nullptr);
  const std::string db = cluster->freshDatabase();
  CountingOutbox outbox;
  stats::LineSender sender(cluster->conninfo(db, "alice"), outbox);
  stats::SendingThread sending(sender);
  stats::ServerSink sink(outbox, sending, "alice", "host=x port=5432 dbname=x", "");
  sink.recordLine(typedLine("abc", 1700000000));
  for (int i = 0; i < 500 && sending.sent() == 0; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(sending.sent(), 1u) << sender.reason();
  std::this_thread::sleep_for(100ms);
  const int before = outbox.counts;
  std::this_thread::sleep_for(500ms);
  EXPECT_LE(outbox.counts - before, 2) << "reads of the outbox while nothing waited";
  const auto began = Clock::now();
  EXPECT_TRUE(sending.finish(stats::ServerLink::kEndWait));
  EXPECT_LT(Clock::now() - began, stats::ServerLink::kEndWait / 2);
}

}  // namespace
