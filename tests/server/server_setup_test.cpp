// The class server's schema and who may see what: set-up run twice, and a
// learner who tries, with plain SQL through their own role, to read or write
// another learner's lines.

#include <gtest/gtest.h>

#include "classroom/serverschema.h"
#include "pgcluster.h"

namespace {

using pgtest::PgCluster;

constexpr const char* kInsertAs =
    "INSERT INTO morvane.lines(id, learner, when_utc, mode, course_line, keys, errors, seconds,"
    " keys_per_minute, accuracy, wpm, words, ended, expected, typed, ms)"
    " VALUES(gen_random_uuid(), $1, 1700000000, 'letter', 0, 1, 0, 1, 60, 100, 12, 0, 'done', "
    "'{97}', "
    "'{97}', '{0}')";

struct Session {
  stats::PgConnection c;
  Session(PgCluster& cluster, const std::string& db, const std::string& user) {
    EXPECT_TRUE(c.connect(cluster.conninfo(db, user))) << c.error();
  }
  bool insertAs(const std::string& learner) { return c.exec(kInsertAs, {learner}).ok(); }
  long long count(const std::string& where = "true") {
    stats::PgResult r = c.exec("SELECT count(*) FROM morvane.lines WHERE " + where);
    EXPECT_TRUE(r.ok()) << c.error();
    return r.integer(0, 0);
  }
};

TEST(ServerSetup, RunsTwiceAndKeepsTheLines) {
  PgCluster* cluster = PgCluster::get();
  ASSERT_NE(cluster, nullptr);
  const std::string db = cluster->freshDatabase();
  Session alice(*cluster, db, "alice");
  ASSERT_TRUE(alice.insertAs("alice")) << alice.c.error();

  stats::PgConnection owner;
  ASSERT_TRUE(owner.connect(cluster->conninfo(db)));
  const stats::ServerSetup again = stats::setUpServer(owner);
  ASSERT_TRUE(again.ok) << again.error;
  EXPECT_EQ(again.fromVersion, stats::serverSchemaVersion());
  EXPECT_EQ(again.toVersion, stats::serverSchemaVersion());

  // A lost version table: every step runs again over what is there.
  cluster->admin(db, "DROP TABLE morvane.schema_version");
  const stats::ServerSetup rerun = stats::setUpServer(owner);
  ASSERT_TRUE(rerun.ok) << rerun.error;
  EXPECT_EQ(rerun.fromVersion, 0);
  std::string error;
  EXPECT_EQ(stats::serverVersion(owner, error), stats::serverSchemaVersion());
  EXPECT_EQ(alice.count(), 1);
}

TEST(ServerSetup, RefusesASchemaFromANewerProgram) {
  PgCluster* cluster = PgCluster::get();
  ASSERT_NE(cluster, nullptr);
  const std::string db = cluster->freshDatabase();
  cluster->admin(db, "UPDATE morvane.schema_version SET version = version + 1");
  stats::PgConnection owner;
  ASSERT_TRUE(owner.connect(cluster->conninfo(db)));
  const stats::ServerSetup s = stats::setUpServer(owner);
  EXPECT_FALSE(s.ok);
  EXPECT_NE(s.error.find("newer version of morvane"), std::string::npos) << s.error;
}

TEST(ServerSetup, ALearnerReachesOnlyTheirOwnLines) {
  PgCluster* cluster = PgCluster::get();
  ASSERT_NE(cluster, nullptr);
  const std::string db = cluster->freshDatabase();
  Session alice(*cluster, db, "alice"), bob(*cluster, db, "bob");
  ASSERT_TRUE(alice.insertAs("alice")) << alice.c.error();
  ASSERT_TRUE(bob.insertAs("bob")) << bob.c.error();
  ASSERT_TRUE(bob.insertAs("bob")) << bob.c.error();

  // Storing a line as someone else is refused by the policy.
  EXPECT_FALSE(alice.insertAs("bob"));
  EXPECT_NE(alice.c.error().find("row-level security"), std::string::npos) << alice.c.error();
  // Reading: only their own rows, however the query asks.
  EXPECT_EQ(alice.count(), 1);
  EXPECT_EQ(alice.count("learner = 'bob'"), 0);
  EXPECT_EQ(bob.count(), 2);
  // Changing or removing any line is not granted at all.
  EXPECT_FALSE(alice.c.exec("UPDATE morvane.lines SET learner = 'alice'").ok());
  EXPECT_FALSE(alice.c.exec("DELETE FROM morvane.lines").ok());
  EXPECT_FALSE(alice.c.exec("ALTER TABLE morvane.lines DISABLE ROW LEVEL SECURITY").ok());
  // Taking on another role does not change whose lines these are.
  EXPECT_FALSE(alice.c.exec("SET ROLE bob").ok());
  EXPECT_EQ(bob.count(), 2);
}

TEST(ServerSetup, ATeacherReadsEveryoneAndWritesNothing) {
  PgCluster* cluster = PgCluster::get();
  ASSERT_NE(cluster, nullptr);
  const std::string db = cluster->freshDatabase();
  Session alice(*cluster, db, "alice"), bob(*cluster, db, "bob"), teacher(*cluster, db, "teacher");
  ASSERT_TRUE(alice.insertAs("alice"));
  ASSERT_TRUE(bob.insertAs("bob"));
  EXPECT_EQ(teacher.count(), 2);
  EXPECT_FALSE(teacher.insertAs("teacher"));
  EXPECT_FALSE(teacher.c.exec("DELETE FROM morvane.lines").ok());
  // A role in neither group reads nothing.
  cluster->admin("postgres", "CREATE ROLE stranger LOGIN");
  Session stranger(*cluster, db, "stranger");
  EXPECT_FALSE(stranger.c.exec("SELECT count(*) FROM morvane.lines").ok());
  EXPECT_FALSE(stranger.insertAs("stranger"));
}

}  // namespace
