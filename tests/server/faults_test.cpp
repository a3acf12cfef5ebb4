// A class on one server under load and faults: many learners storing lines
// at once, the server stopped in the middle, a learner killed while
// sending. Every line stored locally is on the server exactly once at the
// end.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <thread>

#include "classroom/outbox.h"
#include "classroom/sender.h"
#include "outbox_fixture.h"
#include "pgcluster.h"
#include "stats/store.h"
#include "support/held_time.h"
#include "support/raw_database.h"
#include "support/temp_folder.h"

namespace {

using namespace std::chrono_literals;
using pgtest::PgCluster;
using pgtest::typedLine;
using Clock = std::chrono::steady_clock;

using heldtime::kSlowdown;

// make bench runs the load for the full minute; make test for less.
std::chrono::seconds loadSeconds() {
  const char* s = std::getenv("MORVANE_LOAD_SECONDS");
  return std::chrono::seconds(s != nullptr ? std::atoi(s) : 8);
}

// The local store, its own time at each line's end kept apart.
struct TimedStore : stats::LineSink {
  stats::Store store;
  Clock::duration last{};
  explicit TimedStore(const std::string& db) : store(db) {}
  void recordLine(const stats::LineRecord& line) noexcept override {
    last = heldtime::heldBy([&] { store.recordLine(line); });
  }
};

// One learner's tutor: the local store, its outbox, the sender on its
// thread and the sink that stamps and stores each line, as the program
// wires them.
struct Learner {
  std::string name, db;
  TimedStore store;
  stats::ServerIdentity id;
  stats::LocalOutbox outbox;
  stats::LineSender sender;
  stats::SendingThread sending;
  stats::ServerSink sink;
  Clock::duration longestSend{};  // of a line's end, less the local store's own time
  Learner(const std::string& learner, const std::string& database, const std::string& conninfo,
          const std::string& className)
      : name(learner),
        db(database),
        store(database),
        id(stats::serverIdentity(conninfo)),
        outbox(database, id.learner, id.server),
        sender(conninfo, outbox),
        sending(sender),
        sink(store, sending, id.learner, id.server, className) {}
  void typeLine(int64_t when) {
    const stats::LineRecord line = typedLine("the quick brown fox", when);
    const auto lineEnd = heldtime::heldBy([&] { sink.recordLine(line); });
    longestSend = std::max(longestSend, lineEnd - std::min(lineEnd, store.last));
  }
  // The end of the run, then what is left sent by the sender alone.
  bool sendTheRest() {
    sending.finish(5s);
    return sender.drain(20s);
  }
};

// Every id the local store gave its lines, sent or not.
std::multiset<std::string> storedIds(const std::string& db) {
  std::multiset<std::string> ids;
  testsupport::RawDatabase raw(db, testsupport::RawDatabase::Mode::readOnly);
  for (const auto& row : raw.rows("SELECT uuid FROM lines")) ids.insert(row.at(0));
  EXPECT_EQ(raw.error(), "");
  return ids;
}

// The server's lines of one learner, by id (a line there twice shows twice).
std::multiset<std::string> serverIds(PgCluster& cluster, const std::string& db,
                                     const std::string& learner) {
  std::multiset<std::string> ids;
  stats::PgResult r =
      cluster.admin(db, "SELECT id FROM morvane.lines WHERE learner = '" + learner + "'");
  for (int i = 0; i < r.rows(); ++i) ids.insert(r.text(i, 0));
  return ids;
}

std::string learnerName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "learner%02d", i);
  return name;
}

// Learners typing a line every `pace` on their own threads until `until`,
// while `during` runs on this one; then each sends what waits.
void practiseTogether(std::vector<std::unique_ptr<Learner>>& learners,
                      std::chrono::milliseconds pace, Clock::duration length,
                      const std::function<void()>& during = {}) {
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (auto& l : learners)
    threads.emplace_back([&stop, &l, pace] {
      int64_t when = 1700000000;
      while (!stop) {
        l->typeLine(when++);
        std::this_thread::sleep_for(pace);
      }
    });
  const auto end = Clock::now() + length;
  if (during) during();
  std::this_thread::sleep_until(end);
  stop = true;
  for (auto& t : threads) t.join();
  for (auto& l : learners) EXPECT_TRUE(l->sendTheRest()) << l->name << ": " << l->sender.reason();
}

void expectEveryLineOnce(PgCluster& cluster, const std::string& db,
                         const std::vector<std::unique_ptr<Learner>>& learners) {
  uint64_t total = 0;
  for (const auto& l : learners) {
    const auto local = storedIds(l->db);
    EXPECT_GT(local.size(), 0u) << l->name;
    EXPECT_EQ(serverIds(cluster, db, l->name), local) << l->name;
    total += local.size();
  }
  stats::PgResult r = cluster.admin(db, "SELECT count(*), count(DISTINCT id) FROM morvane.lines");
  EXPECT_EQ(static_cast<uint64_t>(r.integer(0, 0)), total);
  EXPECT_EQ(r.integer(0, 0), r.integer(0, 1));
}

TEST(ClassUnderLoad, FortyLearnersAtOnceEachLineOnce) {
  PgCluster* cluster = PgCluster::get();
  ASSERT_NE(cluster, nullptr);
  const std::string db = cluster->freshDatabase();
  testsupport::TempFolder folder{"class"};
  std::vector<std::unique_ptr<Learner>> learners;
  for (int i = 1; i <= 40; ++i) {
    const std::string name = learnerName(i);
    cluster->addRole(name, "morvane_learner");
    learners.push_back(std::make_unique<Learner>(name, folder.file(name + ".db"),
                                                 cluster->conninfo(db, name), "lab"));
  }
  practiseTogether(learners, 100ms, loadSeconds());
  expectEveryLineOnce(*cluster, db, learners);
}

TEST(ClassUnderLoad, AServerStoppedForTenSecondsLosesNothingAndDelaysNoLine) {
  PgCluster* cluster = PgCluster::get();
  ASSERT_NE(cluster, nullptr);
  const std::string db = cluster->freshDatabase();
  testsupport::TempFolder folder{"class"};
  std::vector<std::unique_ptr<Learner>> learners;
  for (int i = 1; i <= 5; ++i) {
    const std::string name = learnerName(i);
    cluster->addRole(name, "morvane_learner");
    learners.push_back(std::make_unique<Learner>(name, folder.file(name + ".db"),
                                                 cluster->conninfo(db, name), "lab"));
  }
  uint64_t waitingWhileAway = 0;
  practiseTogether(learners, 50ms, 16s, [&] {
    std::this_thread::sleep_for(3s);
    ASSERT_TRUE(cluster->stopServer());
    std::this_thread::sleep_for(10s);
    for (auto& l : learners) waitingWhileAway += l->sending.waiting();
    ASSERT_TRUE(cluster->startServer());
  });
  EXPECT_GT(waitingWhileAway, 0u);  // the gap's lines waited
  for (const auto& l : learners) {
    // Neither the stop nor the start again held a line's end up: the
    // sending is on its own thread, and the line's end only stores the
    // line (the time the machine gives to other work is not counted).
    // (The bound leaves room for the allocator's and the kernel's own
    // locks, which a thread the machine put aside may hold.)
    EXPECT_LT(l->longestSend, kSlowdown * 25ms) << l->name;
    EXPECT_EQ(l->sender.warning(), "") << l->name;
  }
  expectEveryLineOnce(*cluster, db, learners);
}

TEST(ClassUnderLoad, ALearnerKilledWhileSendingLosesNothingAndSendsNothingTwice) {
  PgCluster* cluster = PgCluster::get();
  ASSERT_NE(cluster, nullptr);
  const std::string db = cluster->freshDatabase();
  testsupport::TempFolder folder{"class"};
  const std::string local = folder.file("alice.db");
  const std::string conninfo = cluster->conninfo(db, "alice");
  std::mt19937 random(std::random_device{}());
  for (int round = 0; round < 12; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The tutor: a line, its send, the next line, until killed.
      Learner alice("alice", local, conninfo, "4b");
      for (int64_t when = 1700000000 + round * 100000;; ++when) alice.typeLine(when);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50 + random() % 250));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
  }
  // The next start sends what waits.
  {
    Learner alice("alice", local, conninfo, "4b");
    EXPECT_TRUE(alice.sendTheRest()) << alice.sender.reason();
  }
  const auto ids = storedIds(local);
  EXPECT_GT(ids.size(), 100u);
  EXPECT_EQ(serverIds(*cluster, db, "alice"), ids);
}

}  // namespace
