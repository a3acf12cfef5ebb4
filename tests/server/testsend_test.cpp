// Speed tests go to the class server as lines do: kept locally first, there
// exactly once whatever is lost on the way, a refused one set aside with
// the server's reason while the others go, another learner's left for
// their own run, and counted at the end with the lines when they wait.

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "classroom/serverlink.h"
#include "console/console.h"
#include "delay_proxy.h"
#include "outbox_fixture.h"
#include "pgcluster.h"
#include "shell/session.h"
#include "shell/tutor_fixture.h"
#include "stats/store.h"
#include "support/raw_database.h"
#include "support/screen_expect.h"
#include "support/temp_folder.h"

namespace {

using namespace std::chrono_literals;
using pgtest::PgCluster;
using stats::TestRecord;

constexpr const char* kPassword = "sesame";

// A time of the last few days: the server takes nothing dated ahead of it.
int64_t recently(int64_t n) { return static_cast<int64_t>(std::time(nullptr)) - 86400 + n; }

// A 10-second test of 50 strikes over "σйé " with one wrong (и for й), its
// figures as the server's limits hold them to.
TestRecord speedTest(int64_t when) {
  TestRecord t;
  t.whenUtc = when;
  t.kind = {stats::TestKind::Unit::seconds, 10, "words"};
  t.seconds = 10;
  const std::u32string text = U"σйé ";
  for (size_t i = 0; i < 50; ++i) {
    const char32_t c = text[i % text.size()];
    t.strikes.push_back({c, i == 5 ? U'и' : c, i == 0 ? 0u : 180u});
  }
  t.correct = 49;
  t.incorrect = 1;
  t.netWpm = 58.8;
  t.rawWpm = 60;
  t.accuracy = 98;
  t.consistency = 75.5;
  return t;
}

long long count(PgCluster& cluster, const std::string& db, const std::string& where = "true") {
  stats::PgResult r = cluster.admin(db, "SELECT count(*) FROM morvane.tests WHERE " + where);
  return r.rows() == 1 ? r.integer(0, 0) : -1;
}

// A run as the program wires it: the local store and the link.
struct TutorRun {
  stats::Store store;
  stats::ServerLink link;
  TutorRun(const std::string& db, const std::string& conninfo, const std::string& className = "")
      : store(db), link(store, db, {conninfo, className, false}) {
    store.prepareToWrite();
    link.start();
  }
  std::string end() {
    link.finish();
    return link.warning();
  }
};

class TestSending : public ::testing::Test {
 protected:
  void SetUp() override {
    cluster = PgCluster::get();
    ASSERT_NE(cluster, nullptr);
    db = cluster->freshDatabase();
  }
  std::string local() const { return folder.file("vx.db"); }
  // A test kept as a run with that learner's server would keep it.
  void storeAs(const std::string& learner, const std::string& conninfo, TestRecord t) {
    stats::Store store(local());
    t.learner = learner;
    t.server = stats::serverIdentity(conninfo).server;
    ASSERT_TRUE(store.recordTest(t)) << store.failure();
  }
  PgCluster* cluster = nullptr;
  std::string db;
  testsupport::TempFolder folder{"testsend"};
};

// Over a delayed link with a password: the test arrives whole, once; once
// more after its answer was lost (the mark undone); and one stored while
// the server is down waits, is counted with the lines at the end, and goes
// once the server is back.
TEST_F(TestSending, ATestArrivesOnceWhateverIsLostOnTheWay) {
  cluster->addPasswordRole("dana", "morvane_learner", kPassword);
  pgtest::DelayProxy proxy(cluster->port(), 50ms);
  const std::string conninfo =
      cluster->tcpConninfo(db, "dana", proxy.port()) + " password=" + kPassword;
  const int64_t when = recently(10);
  {
    TutorRun run(local(), conninfo, "4b");
    ASSERT_TRUE(run.link.tests().recordTest(speedTest(when)));
    EXPECT_EQ(run.end(), "");
  }
  stats::PgResult r = cluster->admin(
      db,
      "SELECT learner, class, when_utc, unit, length, text_kind, seconds, net_wpm, raw_wpm,"
      " accuracy, consistency, correct, incorrect, extra, missed,"
      " array_to_string(expected, ','), array_to_string(typed, ','), ms[1:3] FROM morvane.tests");
  ASSERT_EQ(r.rows(), 1);
  const std::vector<std::string> want = {"dana",    "4b",   std::to_string(when),
                                         "seconds", "10",   "words",
                                         "10",      "58.8", "60",
                                         "98",      "75.5", "49",
                                         "1",       "0",    "0"};
  for (size_t c = 0; c < want.size(); ++c)
    EXPECT_EQ(r.text(0, static_cast<int>(c)), want[c]) << "column " << c;
  // σ, й and é arrive as their code points, the wrong и too.
  std::string expected, typed;
  for (size_t i = 0; i < 50; ++i) {
    const char* e = std::vector<const char*>{"963", "1081", "233", "32"}[i % 4];
    expected += (i > 0 ? "," : "") + std::string(e);
    typed += (i > 0 ? "," : "") + std::string(i == 5 ? "1080" : e);
  }
  EXPECT_EQ(r.text(0, 15), expected);
  EXPECT_EQ(r.text(0, 16), typed);
  EXPECT_EQ(r.text(0, 17), "{0,180,180}");

  // The answer lost: the test goes again, and the server keeps it once.
  ASSERT_TRUE(testsupport::RawDatabase(local()).exec("UPDATE tests SET sent = 0"));
  {
    TutorRun run(local(), conninfo, "4b");
    EXPECT_EQ(run.end(), "");
  }
  EXPECT_EQ(count(*cluster, db), 1);

  ASSERT_TRUE(cluster->stopServer());
  {
    TutorRun run(local(), conninfo, "4b");
    ASSERT_TRUE(run.link.tests().recordTest(speedTest(when + 1)));
    run.link.sink().recordLine(pgtest::typedLine("abc", when + 2));
    const std::string warning = run.end();
    EXPECT_EQ(warning.rfind("morvane: 1 line and 1 test wait for the server (", 0), 0u) << warning;
  }
  ASSERT_TRUE(cluster->startServer());
  {
    TutorRun run(local(), conninfo);
    EXPECT_EQ(run.end(), "");
  }
  EXPECT_EQ(count(*cluster, db, "learner = 'dana' AND class = '4b'"), 2);
  EXPECT_EQ(cluster->admin(db, "SELECT count(DISTINCT id) FROM morvane.tests").integer(0, 0), 2);
  testsupport::RawDatabase raw(local());
  EXPECT_EQ(raw.values("SELECT count(*), sum(sent) FROM tests"), "2;2;");
}

// A test the server refuses (its net speed beyond what its correct
// characters allow) is set aside with the server's words; the tests before
// and after it go, and so does the run's line.
TEST_F(TestSending, ARefusedTestIsSetAsideAndTheOthersGo) {
  const std::string conninfo = cluster->conninfo(db, "alice");
  TestRecord impossible = speedTest(recently(21));
  impossible.netWpm = 200;
  storeAs("alice", conninfo, speedTest(recently(20)));
  storeAs("alice", conninfo, impossible);
  storeAs("alice", conninfo, speedTest(recently(22)));
  {
    TutorRun run(local(), conninfo);
    run.link.sink().recordLine(pgtest::typedLine("abc", recently(23)));
    const std::string warning = run.end();
    EXPECT_EQ(warning.rfind("morvane: 1 test was set aside: the server refused it (", 0), 0u)
        << warning;
    EXPECT_NE(warning.find("tests_figures"), std::string::npos) << warning;
  }
  EXPECT_EQ(count(*cluster, db), 2);
  EXPECT_EQ(count(*cluster, db, "net_wpm = 200"), 0);
  EXPECT_EQ(cluster->admin(db, "SELECT count(*) FROM morvane.lines").integer(0, 0), 1);
  testsupport::RawDatabase raw(local());
  EXPECT_EQ(raw.values("SELECT net_wpm, sent, refused IS NOT NULL AND instr(refused, "
                       "'tests_figures') > 0 FROM tests ORDER BY id"),
            "58.8;1;0;200.0;0;1;58.8;1;0;");
  // Set aside, it is not tried again.
  TutorRun again(local(), conninfo);
  EXPECT_EQ(again.end(), "");
}

// Bob's test waits while alice runs, and is told of with his line; a test
// stored without a server goes with alice as hers; bob's goes in his run.
TEST_F(TestSending, AnotherLearnersTestWaitsForTheirRun) {
  const std::string alice = cluster->conninfo(db, "alice");
  const std::string bob = cluster->conninfo(db, "bob");
  const int64_t when = recently(30);
  storeAs("bob", bob, speedTest(when));
  storeAs("", "", speedTest(when + 1));
  {
    stats::Store store(local());
    stats::LineRecord line = pgtest::typedLine("abc", when + 2);
    line.learner = "bob";
    line.server = stats::serverIdentity(bob).server;
    store.recordLine(line);
  }
  {
    TutorRun run(local(), alice);
    EXPECT_EQ(run.end(), "morvane: 1 line and 1 test of bob wait for bob's next run");
  }
  EXPECT_EQ(count(*cluster, db), 1);
  EXPECT_EQ(count(*cluster, db, "learner = 'alice' AND when_utc = " + std::to_string(when + 1)), 1);
  {
    TutorRun run(local(), bob);
    EXPECT_EQ(run.end(), "");
  }
  EXPECT_EQ(count(*cluster, db, "learner = 'bob' AND when_utc = " + std::to_string(when)), 1);
}

class TestSendingInASession : public TutorTest {};

// A session's speed tests go through the link: stamped with the class and
// on the server by the end of the run.
TEST_F(TestSendingInASession, ASessionsTestGoesThroughTheLink) {
  PgCluster* cluster = PgCluster::get();
  ASSERT_NE(cluster, nullptr);
  const std::string db = cluster->freshDatabase();
  const int64_t when = recently(40);
  const stats::ServerOptions server{cluster->conninfo(db, "carol"), "7d", false};
  const ProgramResult r = runInSession(
      files(), [&](Session& s) { EXPECT_TRUE(s.tests().recordTest(speedTest(when))); }, server);
  EXPECT_EQ(r.message, "");
  EXPECT_EQ(count(*cluster, db, "learner = 'carol' AND class = '7d'"), 1);
}

// A server that never answers: the end's screen names the tests with the
// lines.
TEST_F(TestSendingInASession, TheEndsScreenCountsTheTestsThatWait) {
  pgtest::BlackHole hole;
  const stats::ServerOptions server{
      "host=127.0.0.1 port=" + std::to_string(hole.port()) + " dbname=x user=dana", "", false};
  clearScreen();
  const ProgramResult r = runInSession(
      files(),
      [](Session& s) {
        stats::recordLine(pgtest::typedLine("abc", recently(50)));
        s.tests().recordTest(speedTest(recently(51)));
      },
      server);
  EXPECT_EQ(testsupport::row(10), "         Sending 1 line and 1 test to the class server\u2026");
  EXPECT_EQ(r.message,
            "morvane: 1 line and 1 test wait for the server (the server has not answered yet)");
}

}  // namespace
