// The teacher's figures as the server gives them: a row per learner and
// class, read through the teacher's own role.

#include "classroom/classreport.h"

#include <gtest/gtest.h>

#include "pgcluster.h"

namespace {

using pgtest::PgCluster;

// Thursday 2026-12-24 12:00 UTC; its week began on Monday the 21st.
constexpr int64_t kNow = 1798113600;
constexpr int64_t kDay = 86400;

// One row for morvane.lines, filled in by brace lists, so the field order is part of every test
// here. kpm stands before keys and errors, unlike in the table, and neighbouring ints that change
// places still compile. agoSeconds counts back from kNow, so a larger value is an older line.
struct Line {
  const char* learner;
  const char* className;
  int64_t agoSeconds;
  const char* mode;
  int courseLine;
  int kpm;
  int keys, errors;
  double seconds;
  const char* expected;  // an integer array
  // Holds as many elements as expected in these tests; store() sizes the ms array from expected
  // alone.
  const char* typed;
};

// Joins one INSERT per line into a single script and runs it as the administrator, so lines of
// several learners can be stored over one connection. The accuracy column is written as 0 on
// purpose-made rows like these: the 95 and 80 checked below can come only from keys and errors.
void store(PgCluster& cluster, const std::string& db, const std::vector<Line>& lines) {
  std::string sql;
  for (const Line& l : lines)
    sql +=
        "INSERT INTO morvane.lines(id, learner, class, when_utc, mode, course_line, keys, errors, "
        "seconds,"
        " keys_per_minute, accuracy, wpm, words, ended, expected, typed, ms) "
        "VALUES(gen_random_uuid(), '" +
        std::string(l.learner) + "', '" + l.className + "', " +
        std::to_string(kNow - l.agoSeconds) + ", '" + l.mode + "', " +
        std::to_string(l.courseLine) + ", " + std::to_string(l.keys) + ", " +
        std::to_string(l.errors) + ", " + std::to_string(l.seconds) + ", " + std::to_string(l.kpm) +
        ", 0, 0, 0, 'done', '" + l.expected + "', '" + l.typed +
        "', array_fill(0, ARRAY[cardinality('" + l.expected + "'::integer[])]));\n";
  cluster.admin(db, sql);
}

TEST(ClassReport, GivesEachLearnerTheirFiguresAndFlags) {
  PgCluster* cluster = PgCluster::get();
  ASSERT_NE(cluster, nullptr);
  const std::string db = cluster->freshDatabase();
  std::vector<Line> lines;
  // Alice: twelve lines this week at 100..210 keys a minute (the last ten
  // 120..210: median 165), ten lines five weeks ago at 100; f struck as g.
  for (int i = 0; i < 12; ++i)
    lines.push_back({"alice", "4b", (12 - i) * 600, "sentence", 0, 100 + 10 * i, 20, 1, 30,
                     "{102,102,106,106,32}", "{103,102,106,106,32}"});
  for (int i = 0; i < 10; ++i)
    lines.push_back({"alice", "4b", 35 * kDay + i, "sentence", 0, 100, 20, 0, 30, "{97}", "{97}"});
  lines.push_back({"alice", "4b", 9000, "course", 7, 100, 20, 0, 30, "{97}", "{97}"});
  lines.push_back({"alice", "4b", 8000, "drill", 0, 100, 20, 0, 30, "{97,115,100,102,32,97}",
                   "{97,115,100,102,32,97}"});
  // Bob: his last practice ten days ago, at 80 %.
  lines.push_back({"bob", "4b", 10 * kDay, "letter", 0, 90, 50, 10, 60, "{97}", "{97}"});
  // Carol is in another class.
  lines.push_back({"carol", "5a", 60, "letter", 0, 200, 10, 0, 3, "{97}", "{97}"});
  store(*cluster, db, lines);

  stats::PgConnection teacher;
  ASSERT_TRUE(teacher.connect(cluster->conninfo(db, "teacher")));
  const stats::ClassReport all = stats::readClassReport(teacher, "", kNow);
  ASSERT_TRUE(all.ok) << all.error;
  ASSERT_EQ(all.rows.size(), 3u);
  EXPECT_EQ(all.rows[2].learner, "carol");
  EXPECT_EQ(all.rows[2].className, "5a");

  const stats::ClassReport r = stats::readClassReport(teacher, "4b", kNow);
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.rows.size(), 2u);
  const stats::ClassRow& alice = r.rows[0];
  EXPECT_EQ(alice.learner, "alice");
  EXPECT_DOUBLE_EQ(alice.weekMinutes, 14 * 30 / 60.0);
  EXPECT_TRUE(alice.hasSpeed);
  EXPECT_EQ(alice.medianKpm, 165u);
  ASSERT_TRUE(alice.hasChange);
  EXPECT_EQ(alice.kpmChange, 65);
  EXPECT_EQ(alice.accuracy, 95u);  // 190 right of 200
  EXPECT_EQ(alice.courseLine, 7);
  // a struck twice, then d, f and s once each.
  EXPECT_EQ(alice.drillKeys, (std::vector<uint32_t>{'a', 'd', 'f', 's'}));
  EXPECT_EQ(alice.weakKeys, (std::vector<uint32_t>{'f'}));
  EXPECT_EQ(alice.lastDay, (kNow - 600) / kDay);
  EXPECT_FALSE(alice.lowAccuracy);
  EXPECT_FALSE(alice.idle);

  const stats::ClassRow& bob = r.rows[1];
  EXPECT_EQ(bob.learner, "bob");
  EXPECT_DOUBLE_EQ(bob.weekMinutes, 0);
  EXPECT_EQ(bob.medianKpm, 90u);
  EXPECT_FALSE(bob.hasChange);
  EXPECT_EQ(bob.accuracy, 80u);
  EXPECT_TRUE(bob.lowAccuracy);
  EXPECT_TRUE(bob.idle);
  EXPECT_EQ(bob.courseLine, 0);

  // A learner running the report sees only their own row.
  stats::PgConnection asBob;
  ASSERT_TRUE(asBob.connect(cluster->conninfo(db, "bob")));
  const stats::ClassReport own = stats::readClassReport(asBob, "", kNow);
  ASSERT_TRUE(own.ok) << own.error;
  ASSERT_EQ(own.rows.size(), 1u);
  EXPECT_EQ(own.rows[0].learner, "bob");
}

TEST(ClassReport, ExportReadsTheLinesTheRoleMaySee) {
  PgCluster* cluster = PgCluster::get();
  ASSERT_NE(cluster, nullptr);
  const std::string db = cluster->freshDatabase();
  store(*cluster, db,
        {{"alice", "4b", 60, "letter", 0, 100, 3, 1, 2, "{97,98,99}", "{97,120,99}"},
         {"bob", "4b", 50, "letter", 0, 100, 1, 0, 1, "{97}", "{97}"}});
  // Reads everything one role may see over a connection of its own. The checks inside are EXPECT,
  // since a failing ASSERT returns no value and would not compile in a lambda that returns a
  // vector.
  const auto read = [&](const std::string& role) {
    stats::PgConnection c;
    EXPECT_TRUE(c.connect(cluster->conninfo(db, role)));
    std::vector<stats::ServerLine> out;
    std::string error;
    EXPECT_TRUE(stats::forEachServerLine(
        c,
        [&](const stats::ServerLine& l) {
          out.push_back(l);
          // True keeps the read going, which the teacher's two lines depend on.
          return true;
        },
        error))
        << error;
    // The connection serves the next statement after a whole read.
    EXPECT_TRUE(c.exec("SELECT 1").ok()) << c.error();
    return out;
  };
  const auto mine = read("alice");
  ASSERT_EQ(mine.size(), 1u);
  EXPECT_EQ(mine[0].learner, "alice");
  EXPECT_EQ(mine[0].className, "4b");
  // A UUID as text: 32 hex digits and 4 hyphens.
  EXPECT_EQ(mine[0].id.size(), 36u);
  ASSERT_EQ(mine[0].line.strikes.size(), 3u);
  EXPECT_EQ(mine[0].line.strikes[1].typed, 'x');
  EXPECT_EQ(read("teacher").size(), 2u);
}

}  // namespace
