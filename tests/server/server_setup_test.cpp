// The class server's schema and who may see what: set-up run twice, and a
// learner who tries, with plain SQL through their own role, to read or write
// another learner's lines.

#include <gtest/gtest.h>

#include <map>

#include "classroom/serverschema.h"
#include "pgcluster.h"

namespace {

using pgtest::PgCluster;

// $1 is the learner the row is stored under, and the id comes from gen_random_uuid(), so repeated
// inserts give separate rows. The figures agree with each other: 1 key in 1 second is 60 keys a
// minute, which at five keys to a word is 12 words a minute. The three arrays each hold one
// element for that one key.
constexpr const char* kInsertAs =
    "INSERT INTO morvane.lines(id, learner, when_utc, mode, course_line, keys, errors, seconds,"
    " keys_per_minute, accuracy, wpm, words, ended, expected, typed, ms)"
    " VALUES(gen_random_uuid(), $1, 1700000000, 'letter', 0, 1, 0, 1, 60, 100, 12, 0, 'done', "
    "'{97}', "
    "'{97}', '{0}')";

// A connection logged in as one role, so every statement sent through it meets that role's grants
// and row policies. Connecting is checked with EXPECT because an ASSERT cannot return from a
// constructor; a failed login marks the test as failed, but the body goes on.
struct Session {
  stats::PgConnection c;
  Session(PgCluster& cluster, const std::string& db, const std::string& user) {
    EXPECT_TRUE(c.connect(cluster.conninfo(db, user))) << c.error();
  }
  // The learner named in the row is independent of the role that is logged in, and that is what
  // lets a test try to store a line under another name. A refusal comes back as false, with its
  // reason left in c.error().
  bool insertAs(const std::string& learner) { return c.exec(kInsertAs, {learner}).ok(); }
  // The condition is pasted into the SQL as it stands, so pass literal SQL text. The query runs as
  // the session's own role, so the result is what that role may see, not what the table holds.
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
  // Stored before any set-up in this test, which relies on freshDatabase() handing over a database
  // that already has the schema. This is the row whose survival the last check looks for.
  ASSERT_TRUE(alice.insertAs("alice")) << alice.c.error();

  stats::PgConnection owner;
  ASSERT_TRUE(owner.connect(cluster->conninfo(db)));
  const stats::ServerSetup again = stats::setUpServer(owner);
  ASSERT_TRUE(again.ok) << again.error;
  // Equal versions before and after show that the second run found nothing to upgrade.
  EXPECT_EQ(again.fromVersion, stats::serverSchemaVersion());
  EXPECT_EQ(again.toVersion, stats::serverSchemaVersion());

  // A lost version table: every step runs again over what is there.
  cluster->admin(db, "DROP TABLE morvane.schema_version");
  // With the version table gone, set-up starts from 0 and repeats its steps over existing tables,
  // so each step must tolerate finding its work already done.
  const stats::ServerSetup rerun = stats::setUpServer(owner);
  ASSERT_TRUE(rerun.ok) << rerun.error;
  EXPECT_EQ(rerun.fromVersion, 0);
  std::string error;
  // The version is read back from the database, which shows that the dropped table was made again
  // and filled in.
  EXPECT_EQ(stats::serverVersion(owner, error), stats::serverSchemaVersion());
  // Counted through alice's own session, so her right to read must survive the runs as well as her
  // row.
  EXPECT_EQ(alice.count(), 1);
}

TEST(ServerSetup, RefusesASchemaFromANewerProgram) {
  PgCluster* cluster = PgCluster::get();
  ASSERT_NE(cluster, nullptr);
  const std::string db = cluster->freshDatabase();
  // One above the version this program knows is enough to stand for a newer one.
  cluster->admin(db, "UPDATE morvane.schema_version SET version = version + 1");
  stats::PgConnection owner;
  ASSERT_TRUE(owner.connect(cluster->conninfo(db)));
  const stats::ServerSetup s = stats::setUpServer(owner);
  EXPECT_FALSE(s.ok);
  // The wording is checked too, so that a set-up failing for some other reason does not pass for
  // this refusal.
  EXPECT_NE(s.error.find("newer version of morvane"), std::string::npos) << s.error;
}

TEST(ServerSetup, ALearnerReachesOnlyTheirOwnLines) {
  PgCluster* cluster = PgCluster::get();
  ASSERT_NE(cluster, nullptr);
  const std::string db = cluster->freshDatabase();
  Session alice(*cluster, db, "alice"), bob(*cluster, db, "bob");
  ASSERT_TRUE(alice.insertAs("alice")) << alice.c.error();
  ASSERT_TRUE(bob.insertAs("bob")) << bob.c.error();
  // Bob stores two lines to alice's one, so the counts tell whose rows were seen: 1 for hers, 2
  // for his, 3 if nothing were filtered.
  ASSERT_TRUE(bob.insertAs("bob")) << bob.c.error();

  // Storing a line as someone else is refused by the policy.
  EXPECT_FALSE(alice.insertAs("bob"));
  // The reason matters: a missing grant or a broken statement would also fail, but would not show
  // that the row policy is at work.
  EXPECT_NE(alice.c.error().find("row-level security"), std::string::npos) << alice.c.error();
  // Reading: only their own rows, however the query asks.
  EXPECT_EQ(alice.count(), 1);
  // A row policy filters reads silently, so asking for bob's rows gives zero rows and not an
  // error.
  EXPECT_EQ(alice.count("learner = 'bob'"), 0);
  EXPECT_EQ(bob.count(), 2);
  // Changing or removing any line is not granted at all.
  EXPECT_FALSE(alice.c.exec("UPDATE morvane.lines SET learner = 'alice'").ok());
  EXPECT_FALSE(alice.c.exec("DELETE FROM morvane.lines").ok());
  // PostgreSQL lets a table's owner alter it, not a role that may merely insert and read. If this
  // succeeded, the policies tested above would stop applying.
  EXPECT_FALSE(alice.c.exec("ALTER TABLE morvane.lines DISABLE ROW LEVEL SECURITY").ok());
  // Taking on another role does not change whose lines these are.
  EXPECT_FALSE(alice.c.exec("SET ROLE bob").ok());
  // Bob's count is unchanged after the refused update and delete, so they left his rows alone.
  EXPECT_EQ(bob.count(), 2);
}

TEST(ServerSetup, ATeacherReadsEveryoneAndWritesNothing) {
  PgCluster* cluster = PgCluster::get();
  ASSERT_NE(cluster, nullptr);
  const std::string db = cluster->freshDatabase();
  Session alice(*cluster, db, "alice"), bob(*cluster, db, "bob"), teacher(*cluster, db, "teacher");
  ASSERT_TRUE(alice.insertAs("alice"));
  ASSERT_TRUE(bob.insertAs("bob"));
  // One line from each learner; the teacher has stored none, so both belong to others.
  EXPECT_EQ(teacher.count(), 2);
  // The teacher uses their own name here, so the refusal cannot come from a mismatch between role
  // and learner.
  EXPECT_FALSE(teacher.insertAs("teacher"));
  EXPECT_FALSE(teacher.c.exec("DELETE FROM morvane.lines").ok());
  // A role in neither group reads nothing.
  cluster->admin("postgres", "CREATE ROLE stranger LOGIN");
  // Roles belong to the whole cluster, so one created from the postgres database can log in to
  // this one. The login itself is expected to succeed, which leaves the refusals below to the
  // rights on the table.
  Session stranger(*cluster, db, "stranger");
  // Sent with exec() because count() expects its query to succeed. Unlike a learner asking for
  // another's rows, this role gets an error and not a count of zero.
  EXPECT_FALSE(stranger.c.exec("SELECT count(*) FROM morvane.lines").ok());
  EXPECT_FALSE(stranger.insertAs("stranger"));
}

}  // namespace

namespace {

// A line a learner stores in plain SQL through their own role, every
// figure as the tutor gives it unless a case changes one.
std::string forged(const std::map<std::string, std::string>& changes) {
  // Values are raw SQL, so strings carry their own quotes and a case may use an expression. The
  // figures fit together: 20 keys in 10 seconds is 120 a minute, or 24 words at five keys each,
  // and 1 error in 20 leaves 95 percent. No learner is named, so the row's owner is left to the
  // server.
  std::map<std::string, std::string> v = {{"class", "'4b'"},
                                          {"when_utc", "extract(epoch FROM now())::bigint"},
                                          {"mode", "'letter'"},
                                          {"course_line", "0"},
                                          {"keys", "20"},
                                          {"errors", "1"},
                                          {"seconds", "10"},
                                          {"keys_per_minute", "120"},
                                          {"accuracy", "95"},
                                          {"wpm", "24"},
                                          {"words", "4"},
                                          {"ended", "'done'"},
                                          {"expected", "'{97,98}'"},
                                          {"typed", "'{97,99}'"},
                                          {"ms", "'{0,200}'"}};
  // Assigning by key replaces a figure listed above or adds a column that is not, such as
  // received.
  for (const auto& [column, value] : changes) v[column] = value;
  std::string names, values;
  // Both lists are built in one pass so that each value stays under its column. The leading commas
  // are right because id always comes first in the statement.
  for (const auto& [name, text] : v) {
    names += ", " + name;
    values += ", " + text;
  }
  return "INSERT INTO morvane.lines(id" + names + ") VALUES(gen_random_uuid()" + values + ")";
}

TEST(ServerLimits, TheServerRefusesWhatNoLearnerCouldType) {
  PgCluster* cluster = PgCluster::get();
  ASSERT_NE(cluster, nullptr);
  const std::string db = cluster->freshDatabase();
  Session alice(*cluster, db, "alice");
  // The unchanged line must be accepted first; otherwise the refusals below could come from the
  // base line and not from the changed figure.
  ASSERT_TRUE(alice.c.exec(forged({})).ok()) << alice.c.error();
  struct Case {
    const char* column;
    std::string value;
  };
  const std::vector<Case> cases = {
      {"accuracy", "2147483647"},
      {"accuracy", "-1"},
      {"seconds", "'NaN'"},
      {"seconds", "'Infinity'"},
      {"seconds", "1e308"},
      {"seconds", "-1"},
      {"keys", "1001"},
      {"errors", "21"},
      {"keys_per_minute", "165600"},
      {"wpm", "121"},
      {"words", "21"},
      {"when_utc", "9223372036854775807"},
      {"when_utc", "-9223372036854775808"},
      {"when_utc", "extract(epoch FROM now())::bigint + 2 * 86400"},
      {"when_utc", "946684799"},
      {"class", "E'4\\033b'"},
      {"class", "E'4\\u202eb'"},
      {"class", "' 4b'"},
      {"class", "repeat('c', 65)"},
      {"ended", "'won'"},
      {"mode", "''"},
      {"expected", "array_fill(97, ARRAY[3000000])"},
      {"typed", "'{97}'"},
      {"ms", "'{0,-5}'"},
      {"expected", "'{97,NULL}'"},
  };
  // EXPECT keeps the loop going, so one run reports each value that was wrongly accepted.
  for (const Case& c : cases) {
    const stats::PgResult r = alice.c.exec(forged({{c.column, c.value}}));
    EXPECT_FALSE(r.ok()) << c.column << " = " << c.value;
  }
  // The time of receipt is the server's own, whatever the line says.
  ASSERT_TRUE(alice.c.exec(forged({{"received", "'2001-01-01'"}})).ok()) << alice.c.error();
  // Had the server kept the 2001 date, this row would be counted here.
  EXPECT_EQ(alice.count("received < now() - interval '1 hour'"), 0);
  // The base line and the one with the false receipt time; the refused cases left nothing behind.
  EXPECT_EQ(alice.count(), 2);
  // A line too fast to be typed (pasted: 20 keys in a second) is kept and
  // marked.
  ASSERT_TRUE(alice.c.exec(forged({{"seconds", "1"}})).ok()) << alice.c.error();
  // This line lasts 1 second but still states 120 keys a minute, and it is not marked.
  EXPECT_EQ(alice.count("too_fast"), 0);
  ASSERT_TRUE(alice.c.exec(forged({{"seconds", "1"}, {"keys_per_minute", "1200"}})).ok())
      << alice.c.error();
  // Now the stated speed matches the time, 20 keys in 1 second being 1200 a minute, and this line
  // alone is marked.
  EXPECT_EQ(alice.count("too_fast"), 1);
}

// The limits come to a server of the version before them; the lines it
// already holds stay, whatever they hold.
TEST(ServerLimits, AnUpgradeKeepsTheLinesAndHoldsNewOnesToTheLimits) {
  PgCluster* cluster = PgCluster::get();
  ASSERT_NE(cluster, nullptr);
  // A bare database is made here because the test must build the schema itself and stop at an old
  // version.
  cluster->admin("postgres", "CREATE DATABASE limits_upgrade");
  stats::PgConnection owner;
  ASSERT_TRUE(owner.connect(cluster->conninfo("limits_upgrade")));
  // The second argument is the version to stop at, which leaves the schema as an older program
  // would have made it.
  const stats::ServerSetup one = stats::setUpServer(owner, 1);
  ASSERT_TRUE(one.ok) << one.error;
  EXPECT_EQ(one.toVersion, 1);
  // This value is the first one refused in the test above, yet version 1 takes it. It becomes the
  // old row that the upgrade must live with.
  ASSERT_TRUE(owner.exec(forged({{"accuracy", "2147483647"}})).ok()) << owner.error();
  const stats::ServerSetup two = stats::setUpServer(owner, 2);
  ASSERT_TRUE(two.ok) << two.error;
  EXPECT_EQ(two.fromVersion, 1);
  EXPECT_EQ(two.toVersion, 2);
  EXPECT_EQ(owner.exec("SELECT count(*) FROM morvane.lines").integer(0, 0), 1);
  // The same statement as before the upgrade, sent by the same owner, is now refused, so the
  // limits bind the owner as well as learners.
  EXPECT_FALSE(owner.exec(forged({{"accuracy", "2147483647"}})).ok());
  EXPECT_TRUE(owner.exec(forged({})).ok()) << owner.error();
}

}  // namespace

namespace {

// A test a learner stores in plain SQL through their own role: 30 seconds
// of 40 strikes, 38 of them standing right, every figure as the tutor gives
// it unless a case changes one.
std::string forgedTest(const std::map<std::string, std::string>& changes) {
  // 38 correct characters are 7.6 words of five, in half a minute 15.2 net; all 40 strikes give 16
  // raw, and 38 of 40 is 95 percent. Correct, incorrect and extra add up to the 40 elements of
  // each array. The arrays are identical although the counts name a wrong strike, so acceptance
  // does not depend on comparing them.
  std::map<std::string, std::string> v = {{"when_utc", "extract(epoch FROM now())::bigint"},
                                          {"unit", "'seconds'"},
                                          {"length", "30"},
                                          {"text_kind", "'words'"},
                                          {"seconds", "30"},
                                          {"net_wpm", "15.2"},
                                          {"raw_wpm", "16"},
                                          {"accuracy", "95"},
                                          {"consistency", "80"},
                                          {"correct", "38"},
                                          {"incorrect", "1"},
                                          {"extra", "1"},
                                          {"missed", "0"},
                                          {"expected", "array_fill(97, ARRAY[40])"},
                                          {"typed", "array_fill(97, ARRAY[40])"},
                                          {"ms", "array_fill(500, ARRAY[40])"}};
  // Cases also use this to add class or learner, which the base test leaves out.
  for (const auto& [column, value] : changes) v[column] = value;
  std::string names, values;
  for (const auto& [name, text] : v) {
    names += ", " + name;
    values += ", " + text;
  }
  return "INSERT INTO morvane.tests(id" + names + ") VALUES(gen_random_uuid()" + values + ")";
}

// Returns -1 when the query fails, so a failure cannot pass for a count of zero.
long long tests(stats::PgConnection& c, const std::string& where = "true") {
  stats::PgResult r = c.exec("SELECT count(*) FROM morvane.tests WHERE " + where);
  EXPECT_TRUE(r.ok()) << c.error();
  return r.ok() ? r.integer(0, 0) : -1;
}

TEST(ServerTests, TheServerRefusesATestNoLearnerCouldType) {
  PgCluster* cluster = PgCluster::get();
  ASSERT_NE(cluster, nullptr);
  const std::string db = cluster->freshDatabase();
  Session alice(*cluster, db, "alice");
  // The base test must pass before a refusal means anything. The one after it reaches its speed
  // the same way: 15000 characters are 3000 words, in 10 minutes 300 a minute.
  ASSERT_TRUE(alice.c.exec(forgedTest({})).ok()) << alice.c.error();
  // The longest test there is, at 300 words a minute, is kept.
  ASSERT_TRUE(alice.c
                  .exec(forgedTest({{"length", "600"},
                                    {"seconds", "600"},
                                    {"correct", "15000"},
                                    {"incorrect", "0"},
                                    {"extra", "0"},
                                    {"net_wpm", "300"},
                                    {"raw_wpm", "300"},
                                    {"expected", "array_fill(97, ARRAY[15000])"},
                                    {"typed", "array_fill(97, ARRAY[15000])"},
                                    {"ms", "array_fill(500, ARRAY[15000])"}}))
                  .ok())
      << alice.c.error();
  struct Case {
    const char* column;
    std::string value;
  };
  // Several cases sit just past what is accepted: 15.3 net against 15.2, 16.1 raw against 16,
  // length 601 against 600, 15001 expected characters against 15000. Others break the agreement
  // between columns, such as 39 typed against 40 expected. 1114112 is one beyond the last Unicode
  // code point.
  const std::vector<Case> cases = {
      {"seconds", "'NaN'"},
      {"seconds", "'Infinity'"},
      {"seconds", "-1"},
      {"length", "601"},
      {"unit", "'hours'"},
      {"text_kind", "'Words!'"},
      {"accuracy", "100.5"},
      {"accuracy", "-1"},
      {"consistency", "'NaN'"},
      {"net_wpm", "15.3"},  // more than 38 characters in 30 seconds give
      {"raw_wpm", "16.1"},
      {"net_wpm", "-1"},
      {"correct", "41"},
      {"missed", "-1"},
      {"expected", "array_fill(97, ARRAY[15001])"},
      {"typed", "array_fill(97, ARRAY[39])"},
      {"ms", "'{}'"},
      {"typed", "array_fill(1114112, ARRAY[40])"},
      {"when_utc", "extract(epoch FROM now())::bigint + 2 * 86400"},
      {"when_utc", "946684799"},
      {"class", "E'4\\033b'"},
  };
  for (const Case& c : cases)
    EXPECT_FALSE(alice.c.exec(forgedTest({{c.column, c.value}})).ok())
        << c.column << " = " << c.value;
  // A 30-second test that lasted longer, its speeds as its seconds give.
  EXPECT_FALSE(
      alice.c.exec(forgedTest({{"seconds", "36"}, {"net_wpm", "12.6"}, {"raw_wpm", "13.3"}})).ok());
  // 35 seconds for a 30-second test is still accepted, 36 is not. The speeds are lowered to suit,
  // so that the duration alone decides: 7.6 words in 36 seconds are 12.66 a minute, sent as 12.6,
  // and in 35 seconds 13.02, sent as 13.
  EXPECT_TRUE(
      alice.c.exec(forgedTest({{"seconds", "35"}, {"net_wpm", "13"}, {"raw_wpm", "13.7"}})).ok())
      << alice.c.error();
  // A test of words may last as long as its typist takes.
  EXPECT_TRUE(alice.c
                  .exec(forgedTest({{"unit", "'words'"},
                                    {"length", "1000"},
                                    {"seconds", "3000"},
                                    {"net_wpm", "0.152"},
                                    {"raw_wpm", "0.16"}}))
                  .ok())
      << alice.c.error();
  // The base test, the 600-second one, the 35-second one and the test of words.
  EXPECT_EQ(tests(alice.c), 4);
}

TEST(ServerTests, ALearnerReachesOnlyTheirOwnTestsAndATeacherReadsThemAll) {
  PgCluster* cluster = PgCluster::get();
  ASSERT_NE(cluster, nullptr);
  const std::string db = cluster->freshDatabase();
  Session alice(*cluster, db, "alice"), bob(*cluster, db, "bob"), teacher(*cluster, db, "teacher");
  ASSERT_TRUE(alice.c.exec(forgedTest({})).ok()) << alice.c.error();
  ASSERT_TRUE(bob.c.exec(forgedTest({})).ok()) << bob.c.error();
  // The learner is named outright here; the inserts above leave it out and are counted under the
  // role that sent them.
  EXPECT_FALSE(alice.c.exec(forgedTest({{"learner", "'bob'"}})).ok());
  EXPECT_NE(alice.c.error().find("row-level security"), std::string::npos) << alice.c.error();
  EXPECT_EQ(tests(alice.c), 1);
  EXPECT_EQ(tests(alice.c, "learner = 'bob'"), 0);
  EXPECT_FALSE(alice.c.exec("UPDATE morvane.tests SET learner = 'alice'").ok());
  EXPECT_FALSE(alice.c.exec("DELETE FROM morvane.tests").ok());
  EXPECT_EQ(tests(teacher.c), 2);
  // The same statement was accepted from alice and bob, so it is the teacher's role that is
  // refused.
  EXPECT_FALSE(teacher.c.exec(forgedTest({})).ok());
}

// The tests' table comes to a server of the version before it, keeping its
// lines.
TEST(ServerTests, AnUpgradeFromTheVersionBeforeAddsTheTests) {
  PgCluster* cluster = PgCluster::get();
  ASSERT_NE(cluster, nullptr);
  cluster->admin("postgres", "CREATE DATABASE tests_upgrade");
  stats::PgConnection owner;
  ASSERT_TRUE(owner.connect(cluster->conninfo("tests_upgrade")));
  // Stops at version 2, which has the lines and their limits but no table for tests yet.
  ASSERT_TRUE(stats::setUpServer(owner, 2).ok);
  ASSERT_TRUE(owner.exec(forged({})).ok()) << owner.error();
  // The statement itself is sound, as its success after the upgrade shows; here it fails because
  // its table does not exist.
  EXPECT_FALSE(owner.exec(forgedTest({})).ok());
  const stats::ServerSetup three = stats::setUpServer(owner, 3);
  ASSERT_TRUE(three.ok) << three.error;
  EXPECT_EQ(three.fromVersion, 2);
  EXPECT_EQ(three.toVersion, 3);
  EXPECT_EQ(owner.exec("SELECT count(*) FROM morvane.lines").integer(0, 0), 1);
  EXPECT_TRUE(owner.exec(forgedTest({})).ok()) << owner.error();
  // The limits arrive together with the table, and they hold for the owner too.
  EXPECT_FALSE(owner.exec(forgedTest({{"accuracy", "101"}})).ok());
}

}  // namespace
