// The live board on a real server: it reads again when a line arrives,
// because the server told it (not because time passed), under its own
// role's row-level security, and finds the server again after a restart.

#include "classroom/classboard.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>

#include <ctime>
#include <functional>

#include "classroom/serverschema.h"
#include "pgcluster.h"

namespace {

using pgtest::PgCluster;
using namespace std::chrono_literals;

// Inserts `count` lines of `learner` in class 4b, in one statement, as
// that learner's own role.
void practise(PgCluster& cluster, const std::string& db, const std::string& learner, int count = 1,
              const char* mode = "sentence") {
  stats::PgConnection c;
  ASSERT_TRUE(c.connect(cluster.conninfo(db, learner))) << c.error();
  const std::string now = std::to_string(std::time(nullptr));
  const stats::PgResult r = c.exec(
      "INSERT INTO morvane.lines(id, class, when_utc, mode, course_line, keys, errors, seconds,"
      " keys_per_minute, accuracy, wpm, words, ended, expected, typed, ms)"
      " SELECT gen_random_uuid(), '4b', $1, $2, 0, 20, 1, 6, 200, 95, 40, 4, 'done',"
      " '{97}', '{97}', '{0}' FROM generate_series(1, $3)",
      {now, mode, std::to_string(count)});
  ASSERT_TRUE(r.ok()) << c.error();
}

// Waits for the board to change until `done` holds; the limit only keeps a
// broken board from hanging the test.
bool waitFor(stats::ClassBoard& board, const std::function<bool(const stats::BoardState&)>& done,
             std::chrono::milliseconds limit = 20s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (done(board.state())) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left <= 0ms) return false;
    pollfd p{board.changedFd(), POLLIN, 0};
    ::poll(&p, 1, static_cast<int>(left.count()));
    board.drainChanged();
  }
}

// No keep-alive while a test runs: a reading can then come only from a
// notice.
constexpr stats::BoardTiming kNoticesOnly{
    .keepAlive = 600s, .answer = 10s, .firstRetry = 100ms, .lastRetry = 400ms};

TEST(ClassBoard, ReadsOnceForEachNoticeOfALine) {
  PgCluster* cluster = PgCluster::get();
  ASSERT_NE(cluster, nullptr);
  const std::string db = cluster->freshDatabase();
  practise(*cluster, db, "alice");
  stats::ClassBoard board(cluster->conninfo(db, "teacher"), "4b", kNoticesOnly);
  std::string error;
  ASSERT_TRUE(board.open(error)) << error;
  board.start();
  ASSERT_EQ(board.state().reads, 1u);
  ASSERT_EQ(board.state().rows.size(), 1u);

  // Bob's first line: one notice, one more reading, his row on the board.
  practise(*cluster, db, "bob", 1, "drill");
  ASSERT_TRUE(waitFor(board, [](const stats::BoardState& s) { return s.rows.size() == 2; }));
  stats::BoardState s = board.state();
  EXPECT_EQ(s.reads, 2u);
  EXPECT_EQ(s.notifications, 1u);
  EXPECT_EQ(s.keepAlives, 0u);
  EXPECT_EQ(s.rows[1].learner, "bob");
  EXPECT_EQ(s.rows[1].mode, "drill");
  EXPECT_EQ(s.rows[1].wpm, 40u);
  EXPECT_EQ(s.rows[1].accuracy, 95u);
  EXPECT_LT(s.rows[1].ageSeconds, 60);

  // Three lines in one statement are one notice and one reading.
  practise(*cluster, db, "alice", 3);
  ASSERT_TRUE(waitFor(board, [](const stats::BoardState& st) {
    return !st.rows.empty() && st.rows[0].linesToday == 4;
  }));
  s = board.state();
  EXPECT_EQ(s.reads, 3u);
  EXPECT_EQ(s.notifications, 2u);
  EXPECT_DOUBLE_EQ(s.rows[0].todaySeconds, 24);
}

TEST(ClassBoard, TheNoticeNamesNoLearner) {
  PgCluster* cluster = PgCluster::get();
  ASSERT_NE(cluster, nullptr);
  const std::string db = cluster->freshDatabase();
  stats::PgConnection carol;
  ASSERT_TRUE(carol.connect(cluster->conninfo(db, "carol")));
  ASSERT_TRUE(carol.exec("LISTEN morvane_lines").ok()) << carol.error();
  practise(*cluster, db, "alice", 2);
  std::vector<std::string> heard;
  for (int i = 0; i < 200 && heard.empty(); ++i) {
    pollfd p{carol.socket(), POLLIN, 0};
    ::poll(&p, 1, 100);
    ASSERT_TRUE(carol.consumeInput());
    heard = carol.takeNotifications();
  }
  EXPECT_EQ(heard, std::vector<std::string>{""});
}

// Each role sees what its row-level security lets it: a learner's board
// is their own row, however many lines of others it hears of.
TEST(ClassBoard, EachRoleSeesOnlyTheRowsItMayRead) {
  PgCluster* cluster = PgCluster::get();
  ASSERT_NE(cluster, nullptr);
  const std::string db = cluster->freshDatabase();
  practise(*cluster, db, "alice");
  practise(*cluster, db, "bob");
  const struct {
    const char* role;
    std::vector<std::string> learners;
  } cases[] = {{"teacher", {"alice", "bob", "carol"}}, {"alice", {"alice"}}, {"carol", {"carol"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.role);
    stats::ClassBoard board(cluster->conninfo(db, c.role), "4b", kNoticesOnly);
    std::string error;
    ASSERT_TRUE(board.open(error)) << error;
    board.start();
    const uint64_t before = board.state().reads;
    practise(*cluster, db, "carol");
    ASSERT_TRUE(waitFor(board, [&](const stats::BoardState& s) { return s.reads > before; }));
    std::vector<std::string> learners;
    for (const stats::BoardRow& r : board.state().rows) learners.push_back(r.learner);
    EXPECT_EQ(learners, c.learners);
  }
}

// A quiet link is asked `SELECT 1`, which reads nothing again; a server
// that stops answering it is a lost one.
TEST(ClassBoard, AKeepAliveThatGoesUnansweredLosesTheServer) {
  PgCluster* cluster = PgCluster::get();
  ASSERT_NE(cluster, nullptr);
  const std::string db = cluster->freshDatabase();
  const stats::BoardTiming timing{
      .keepAlive = 50ms, .answer = 2s, .firstRetry = 100ms, .lastRetry = 400ms};
  stats::ClassBoard board(cluster->conninfo(db, "teacher") + " application_name=board", "", timing);
  std::string error;
  ASSERT_TRUE(board.open(error)) << error;
  board.start();
  ASSERT_TRUE(waitFor(board, [](const stats::BoardState& s) { return s.keepAlives >= 3; }));
  EXPECT_EQ(board.state().reads, 1u);
  EXPECT_TRUE(board.state().connected);

  // The board's server process stopped as a dead link would: no answer.
  const stats::PgResult pid =
      cluster->admin(db, "SELECT pid FROM pg_stat_activity WHERE application_name = 'board'");
  ASSERT_EQ(pid.rows(), 1);
  const pid_t backend = static_cast<pid_t>(pid.integer(0, 0));
  ASSERT_EQ(::kill(backend, SIGSTOP), 0);
  const bool lost = waitFor(board, [](const stats::BoardState& s) { return !s.connected; });
  ::kill(backend, SIGCONT);
  ASSERT_TRUE(lost);
  EXPECT_FALSE(board.state().problem.empty());
  ASSERT_TRUE(waitFor(board, [](const stats::BoardState& s) { return s.reconnects == 1; }));
  EXPECT_TRUE(board.state().connected);
}

TEST(ClassBoard, FindsTheServerAgainAfterARestart) {
  PgCluster* cluster = PgCluster::get();
  ASSERT_NE(cluster, nullptr);
  const std::string db = cluster->freshDatabase();
  stats::ClassBoard board(cluster->conninfo(db, "teacher"), "4b", kNoticesOnly);
  std::string error;
  ASSERT_TRUE(board.open(error)) << error;
  board.start();
  ASSERT_TRUE(cluster->stopServer());
  ASSERT_TRUE(waitFor(board, [](const stats::BoardState& s) { return !s.connected; }));
  EXPECT_FALSE(board.state().problem.empty());
  ASSERT_TRUE(cluster->startServer());
  ASSERT_TRUE(waitFor(board, [](const stats::BoardState& s) { return s.reconnects == 1; }));
  EXPECT_TRUE(board.state().connected);
  // Listening again: a line after the restart reaches the board.
  practise(*cluster, db, "alice");
  ASSERT_TRUE(waitFor(board, [](const stats::BoardState& s) { return s.rows.size() == 1; }));
  EXPECT_EQ(board.state().rows[0].learner, "alice");
}

TEST(ClassBoard, AServerNotThereIsSaidAtOnce) {
  stats::ClassBoard board("host=/nonexistent port=1 dbname=none user=none", "", kNoticesOnly);
  std::string error;
  EXPECT_FALSE(board.open(error));
  EXPECT_FALSE(error.empty());
}

}  // namespace

namespace {

// The step that makes the server tell of each line.
constexpr int kNoticeStep = 5;

TEST(ClassBoard, AnUpgradeFromTheVersionBeforeTellsOfLines) {
  PgCluster* cluster = PgCluster::get();
  ASSERT_NE(cluster, nullptr);
  cluster->admin("postgres", "CREATE DATABASE board_upgrade");
  stats::PgConnection owner;
  ASSERT_TRUE(owner.connect(cluster->conninfo("board_upgrade")));
  ASSERT_TRUE(stats::setUpServer(owner, kNoticeStep - 1).ok);
  cluster->addRole("alice", "morvane_learner");
  practise(*cluster, "board_upgrade", "alice");
  ASSERT_TRUE(owner.exec("LISTEN morvane_lines").ok());
  const stats::ServerSetup s = stats::setUpServer(owner, kNoticeStep);
  ASSERT_TRUE(s.ok) << s.error;
  EXPECT_EQ(s.fromVersion, kNoticeStep - 1);
  ASSERT_TRUE(owner.consumeInput());
  EXPECT_TRUE(owner.takeNotifications().empty());
  EXPECT_EQ(owner.exec("SELECT count(*) FROM morvane.lines").integer(0, 0), 1);
  practise(*cluster, "board_upgrade", "alice");
  std::vector<std::string> heard;
  for (int i = 0; i < 200 && heard.empty(); ++i) {
    pollfd p{owner.socket(), POLLIN, 0};
    ::poll(&p, 1, 100);
    ASSERT_TRUE(owner.consumeInput());
    heard = owner.takeNotifications();
  }
  EXPECT_EQ(heard.size(), 1u);
}

}  // namespace
