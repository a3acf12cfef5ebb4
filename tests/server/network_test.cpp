// The class server over a network as a school has one: a learner who signs
// in with a password (SCRAM) through a link that delays each direction,
// a server that never answers, and several learners in one folder.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <thread>

#include "classroom/outbox.h"
#include "classroom/sender.h"
#include "classroom/serverlink.h"
#include "delay_proxy.h"
#include "outbox_fixture.h"
#include "pgcluster.h"
#include "stats/store.h"
#include "support/held_time.h"

namespace {

using namespace std::chrono_literals;
using pgtest::PgCluster;
using pgtest::typedLine;
using Clock = std::chrono::steady_clock;

constexpr const char* kPassword = "sesame";

// A time of the last few days: the server takes no line dated ahead of it.
int64_t recently(int64_t n) { return static_cast<int64_t>(std::time(nullptr)) - 86400 + n; }

struct Folder {
  std::filesystem::path path;
  Folder() {
    char pattern[] = "/tmp/morvane-network-XXXXXX";
    path = ::mkdtemp(pattern);
  }
  ~Folder() { std::filesystem::remove_all(path); }
  std::string db() const { return (path / "vx.db").string(); }
};

long long serverCount(PgCluster& cluster, const std::string& db,
                      const std::string& where = "true") {
  stats::PgResult r = cluster.admin(db, "SELECT count(*) FROM morvane.lines WHERE " + where);
  return r.rows() == 1 ? r.integer(0, 0) : -1;
}

// A run of the tutor as the program wires it: the local store, the link,
// and a line stored at each line's end.
struct TutorRun {
  stats::Store store;
  stats::ServerLink link;
  TutorRun(const std::string& db, const std::string& conninfo, const std::string& className = "")
      : store(db), link(store, db, {conninfo, className, false}) {
    store.prepareToWrite();
    link.start();
  }
  Clock::duration lineEnd(int64_t when) {
    const stats::LineRecord line = typedLine("the quick brown fox", when);
    return heldtime::heldBy([&] { link.sink().recordLine(line); });
  }
};

class Network : public ::testing::Test {
 protected:
  void SetUp() override {
    cluster = PgCluster::get();
    ASSERT_NE(cluster, nullptr);
    db = cluster->freshDatabase();
    cluster->addPasswordRole("dana", "morvane_learner", kPassword);
  }
  std::string through(const pgtest::DelayProxy& proxy) const {
    return cluster->tcpConninfo(db, "dana", proxy.port()) + " password=" + kPassword;
  }
  PgCluster* cluster = nullptr;
  std::string db;
};

// At 3 and 50 ms each way, with a sign-in of several round trips, each line
// is on the server by the end of the line after next.
TEST_F(Network, LinesArriveWithinTwoLineEndsOverADelayedLink) {
  for (const auto delay : {3ms, 50ms}) {
    SCOPED_TRACE(delay.count());
    pgtest::DelayProxy proxy(cluster->port(), delay);
    Folder folder;
    TutorRun run(folder.db(), through(proxy), "4b");
    const int64_t first = recently(delay.count() * 100);
    for (int i = 0; i < 4; ++i) {
      run.lineEnd(first + i);
      if (i >= 2) {
        EXPECT_GE(serverCount(*cluster, db, "when_utc >= " + std::to_string(first)), i - 1)
            << "at the end of line " << i + 1;
      }
      std::this_thread::sleep_for(1s);  // the person types the next line
    }
    EXPECT_EQ(
        serverCount(*cluster, db,
                    "learner = 'dana' AND class = '4b' AND when_utc >= " + std::to_string(first)),
        4);
    run.link.finish();
    EXPECT_EQ(run.link.warning(), "");
  }
}

// At 250 ms each way every line is there by Exit, and no line's end waited
// for the link.
TEST_F(Network, AtAQuarterSecondEachWayEveryLineArrivesByExit) {
  pgtest::DelayProxy proxy(cluster->port(), 250ms);
  Folder folder;
  TutorRun run(folder.db(), through(proxy));
  const int64_t first = recently(100);
  Clock::duration longest{};
  for (int i = 0; i < 4; ++i) {
    // The first line's end also makes the local database: the store's own
    // cost, not the link's.
    const auto held = run.lineEnd(first + i);
    if (i > 0) longest = std::max(longest, held);
    std::this_thread::sleep_for(200ms);
  }
  run.link.finish();
  EXPECT_EQ(run.link.warning(), "");
  EXPECT_EQ(serverCount(*cluster, db, "learner = 'dana' AND when_utc >= " + std::to_string(first)),
            4);
  EXPECT_LT(longest, heldtime::kSlowdown * 25ms);
  // The server the lines were for is kept without the password.
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open_v2(folder.db().c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(raw, "SELECT DISTINCT learner, server FROM lines", -1, &s, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "dana");
  EXPECT_EQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)),
            "host=127.0.0.1 port=" + std::to_string(proxy.port()) + " dbname=" + db);
  EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
  sqlite3_finalize(s);
  sqlite3_close(raw);
}

// A line's end costs the typing thread the same with a server a quarter
// second away as with none: the local store's write, and nothing of the
// network. The time the thread is held is measured, not the wall clock.
TEST_F(Network, ALineEndWithASlowServerCostsWhatItCostsWithout) {
  pgtest::DelayProxy proxy(cluster->port(), 250ms);
  const auto medianOf = [](std::vector<Clock::duration> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  std::vector<Clock::duration> with, without;
  Folder a, b;
  {
    TutorRun plain(a.db(), "");
    TutorRun served(b.db(), through(proxy));
    for (int i = 0; i < 60; ++i) {
      without.push_back(plain.lineEnd(recently(200) + i));
      with.push_back(served.lineEnd(recently(200) + i));
      std::this_thread::sleep_for(20ms);
    }
    served.link.finish();
  }
  const auto w = medianOf(with), wo = medianOf(without);
  EXPECT_LE(std::chrono::duration<double>(w).count(),
            1.1 * std::chrono::duration<double>(wo).count() + 20e-6)
      << std::chrono::duration<double, std::micro>(w).count() << " µs against "
      << std::chrono::duration<double, std::micro>(wo).count() << " µs";
}

// A server that takes the connection and never answers: the end waits at
// most its five seconds, says so after half a second, and Esc stops it.
TEST_F(Network, TheEndWaitsForASilentServerAtMostFiveSecondsAndEscStopsIt) {
  pgtest::BlackHole hole;
  const std::string conninfo = "host=127.0.0.1 port=" + std::to_string(hole.port()) +
                               " dbname=x user=dana password=" + kPassword;
  for (const bool esc : {false, true}) {
    Folder folder;
    TutorRun run(folder.db(), conninfo);
    run.lineEnd(recently(300));
    const auto began = Clock::now();
    Clock::duration firstShown{};
    int shown = 0;
    run.link.finish([&](uint64_t waiting) {
      if (shown++ == 0) firstShown = Clock::now() - began;
      EXPECT_GE(waiting, 1u);
      return !esc;
    });
    const auto took = Clock::now() - began;
    EXPECT_GE(firstShown, stats::ServerLink::kQuietWait);
    if (esc) {
      EXPECT_EQ(shown, 1);
      EXPECT_LT(took, 1500ms);
    } else {
      EXPECT_GE(took, stats::ServerLink::kEndWait);
      EXPECT_LT(took, stats::ServerLink::kEndWait + 1s);
    }
    EXPECT_EQ(run.link.warning(),
              "morvane: 1 line waits for the server (the server has not answered yet)")
        << run.link.warning();
  }
}

// Alice's server is away; bob then practises in the same folder. Bob sends
// only his own lines; alice's wait, and go in her next run, as hers, in the
// class she typed them for, and those typed without a class in none.
TEST_F(Network, EachLineGoesAsTheLearnerWhoTypedItWhoeverRunsNext) {
  Folder folder;
  ASSERT_TRUE(cluster->stopServer());
  {
    TutorRun away(folder.db(), cluster->conninfo(db, "alice"), "4b");
    away.lineEnd(recently(400));
    away.lineEnd(recently(401));
    away.link.finish();
  }
  {
    TutorRun away(folder.db(), cluster->conninfo(db, "alice"));
    away.lineEnd(recently(402));
    away.link.finish();
  }
  ASSERT_TRUE(cluster->startServer());
  {
    TutorRun bob(folder.db(), cluster->conninfo(db, "bob"), "5a");
    bob.lineEnd(recently(403));
    bob.link.finish();
    EXPECT_EQ(bob.link.warning(), "morvane: 3 lines of alice wait for alice's next run");
  }
  {
    // Alice's lines for another server wait for that server.
    TutorRun elsewhere(folder.db(), cluster->tcpConninfo(db, "alice") + " password=x");
    elsewhere.link.finish();
    EXPECT_EQ(
        elsewhere.link.warning(),
        "morvane: 3 lines of alice wait for a run with their server (host=" + cluster->folder() +
            " port=" + std::to_string(cluster->port()) + " dbname=" + db + ")");
  }
  EXPECT_EQ(serverCount(*cluster, db), 1);
  EXPECT_EQ(serverCount(*cluster, db, "learner = 'bob' AND class = '5a'"), 1);
  {
    TutorRun alice(folder.db(), cluster->conninfo(db, "alice"), "6c");
    alice.link.finish();
    EXPECT_EQ(alice.link.warning(), "");
  }
  EXPECT_EQ(serverCount(*cluster, db, "learner = 'alice' AND class = '4b'"), 2);
  EXPECT_EQ(serverCount(*cluster, db, "learner = 'alice' AND class = ''"), 1);
  EXPECT_EQ(serverCount(*cluster, db, "class = '6c'"), 0);
}

}  // namespace

namespace {

// Every connection names the program in pg_stat_activity, unless the
// connection string names itself.
TEST(ApplicationName, IsMorvaneUnlessTheStringSaysOtherwise) {
  PgCluster* cluster = PgCluster::get();
  ASSERT_NE(cluster, nullptr);
  const std::string db = cluster->freshDatabase();
  ::unsetenv("PGAPPNAME");
  for (const auto& [extra, name] :
       {std::pair<std::string, std::string>{"", "morvane"}, {" application_name=lab-7", "lab-7"}}) {
    stats::PgConnection blocking;
    ASSERT_TRUE(blocking.connect(cluster->conninfo(db, "alice") + extra)) << blocking.error();
    EXPECT_EQ(blocking.exec("SELECT current_setting('application_name')").text(0, 0), name);
    stats::PgConnection started;
    ASSERT_TRUE(started.startConnect(cluster->conninfo(db, "alice") + extra));
    ASSERT_EQ(started.pollConnect(Clock::now() + 5s), stats::PgConnection::Progress::done)
        << started.error();
    stats::PgParams none;
    ASSERT_TRUE(started.send("SELECT current_setting('application_name')", none));
    stats::PgResult r;
    ASSERT_EQ(started.pollResult(Clock::now() + 5s, r), stats::PgConnection::Progress::done);
    EXPECT_EQ(r.text(0, 0), name);
  }
}

// A connect_timeout in the string is the sender's limit for a server that
// takes the connection and never answers.
TEST(ConnectTimeout, TheStringsLimitIsTheSendersLimit) {
  pgtest::BlackHole hole;
  pgtest::MemoryOutbox outbox;
  outbox.add(typedLine("abc", 1700000000));
  stats::LineSender sender("host=127.0.0.1 port=" + std::to_string(hole.port()) +
                               " dbname=x user=dana connect_timeout=2",
                           outbox);
  const auto began = Clock::now();
  while (!sender.resting() && Clock::now() - began < 8s) sender.pump(50ms);
  const auto took = Clock::now() - began;
  EXPECT_GE(took, 2s);
  EXPECT_LT(took, 3s);
  EXPECT_EQ(sender.reason(), "the server did not answer in time");
}

}  // namespace
