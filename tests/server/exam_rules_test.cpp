// The server's rules for exams, tried in plain SQL through each person's own
// role: who reads an exam and when, one result each and only one's own, a
// result in the grace after the close taken as late and one after it
// refused, and the upgrade that brings the exams to a server of the version
// before them.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "classroom/serverschema.h"
#include "pgcluster.h"

namespace {

using pgtest::PgCluster;

// A connection under one person's role, so the server judges its statements as that person's. A
// failed connect is only recorded, since ASSERT_TRUE returns from its function and can not be used
// in a constructor.
struct Session {
  stats::PgConnection c;
  Session(PgCluster& cluster, const std::string& db, const std::string& user) {
    EXPECT_TRUE(c.connect(cluster.conninfo(db, user))) << c.error();
  }
  // Rows the role may not read are simply not counted, so 0 can mean hidden as well as absent. A
  // failed query gives -1, which no expected count equals. The table and condition go into the SQL
  // as they stand.
  long long count(const std::string& table, const std::string& where = "true") {
    stats::PgResult r = c.exec("SELECT count(*) FROM morvane." + table + " WHERE " + where);
    EXPECT_TRUE(r.ok()) << c.error();
    return r.ok() ? r.integer(0, 0) : -1;
  }
};

// An exam of class 4b set by the cluster's owner, its window given as
// intervals from now ("-10 minutes").
std::string setExam(PgCluster& cluster, const std::string& db, const std::string& opens,
                    const std::string& closes, int minutes = 2) {
  // Both ends use one statement's now(), so "-2 hours" to "-1 hour" is exactly one hour. A failed
  // insert gives the id "0".
  stats::PgResult r = cluster.admin(
      db,
      "INSERT INTO morvane.exams(class, title, minutes, body, opens, closes, teacher)"
      " VALUES('4b', 'Week 1', " +
          std::to_string(minutes) + ", E'the cat sat\\non the mat', now() + interval '" + opens +
          "', now() + interval '" + closes + "', 'teacher') RETURNING id");
  return r.ok() && r.rows() == 1 ? r.text(0, 0) : "0";
}

// A result a learner hands in through their own role: 30 seconds of 40
// strikes, every figure as the tutor gives it unless a case changes one.
std::string forgedResult(const std::string& exam,
                         const std::map<std::string, std::string>& changes = {}) {
  // The defaults agree with one another: 38 + 1 + 1 strikes make the 40 array entries, 38 / 5
  // words in half a minute are 15.2 net, 40 / 5 are 16 raw, and 38 of 40 is 95 %. Values are SQL
  // expressions, so text needs its own quotes. A change may also add a column, such as learner.
  std::map<std::string, std::string> v = {{"id", "gen_random_uuid()"},
                                          {"exam", exam},
                                          {"when_utc", "extract(epoch FROM now())::bigint - 40"},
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
  for (const auto& [column, value] : changes) v[column] = value;
  std::string names, values;
  for (const auto& [name, text] : v) {
    names += (names.empty() ? "" : ", ") + name;
    values += (values.empty() ? "" : ", ") + text;
  }
  // The conflict clause names id alone: a repeated id inserts nothing and still succeeds, while a
  // clash on exam and learner is raised as an error.
  return "INSERT INTO morvane.exam_results(" + names + ") VALUES(" + values +
         ") ON CONFLICT (id) DO NOTHING";
}

TEST(ExamRules, ALearnerReadsAnExamOnlyWhileItIsOpen) {
  PgCluster* cluster = PgCluster::get();
  ASSERT_NE(cluster, nullptr);
  const std::string db = cluster->freshDatabase();
  const std::string open = setExam(*cluster, db, "-1 minute", "1 hour");
  const std::string closed = setExam(*cluster, db, "-2 hours", "-1 hour");
  const std::string later = setExam(*cluster, db, "1 hour", "2 hours");
  Session alice(*cluster, db, "alice"), teacher(*cluster, db, "teacher");
  EXPECT_EQ(alice.count("exams"), 1);
  EXPECT_EQ(alice.count("exams", "id = " + open), 1);
  EXPECT_EQ(alice.count("exams", "id IN (" + closed + ", " + later + ")"), 0);
  EXPECT_EQ(teacher.count("exams"), 3);
  // The teacher closes an exam early; then no learner reads it.
  ASSERT_TRUE(
      teacher.c.exec("UPDATE morvane.exams SET closes = least(closes, now()) WHERE id = " + open)
          .ok())
      << teacher.c.error();
  EXPECT_EQ(alice.count("exams"), 0);
  // A learner sets nothing and closes nothing.
  EXPECT_FALSE(alice.c
                   .exec("INSERT INTO morvane.exams(class, title, minutes, body, opens, closes)"
                         " VALUES('4b', 'Mine', 1, 'a', now(), now() + interval '1 hour')")
                   .ok());
  // Alice can read no exam by now, and an update that merely matched no rows would succeed. The
  // failure shows that the statement itself is refused.
  EXPECT_FALSE(alice.c.exec("UPDATE morvane.exams SET closes = now() + interval '9 days'").ok());
}

TEST(ExamRules, OneResultEachAndOnlyOnesOwn) {
  PgCluster* cluster = PgCluster::get();
  ASSERT_NE(cluster, nullptr);
  const std::string db = cluster->freshDatabase();
  const std::string exam = setExam(*cluster, db, "-1 minute", "1 hour");
  Session alice(*cluster, db, "alice"), bob(*cluster, db, "bob"), teacher(*cluster, db, "teacher");
  ASSERT_TRUE(
      alice.c.exec(forgedResult(exam, {{"id", "'00000000-0000-4000-8000-000000000001'"}})).ok())
      << alice.c.error();
  ASSERT_TRUE(bob.c.exec(forgedResult(exam)).ok()) << bob.c.error();
  // The same result sent again after a lost answer is ignored, not refused.
  const stats::PgResult again =
      alice.c.exec(forgedResult(exam, {{"id", "'00000000-0000-4000-8000-000000000001'"}}));
  EXPECT_TRUE(again.ok()) << alice.c.error();
  // A second attempt under another id breaks the one-each key.
  const stats::PgResult second = alice.c.exec(forgedResult(exam));
  EXPECT_FALSE(second.ok());
  // 23505 is PostgreSQL's unique violation. The key's name is checked too, as a clash on id would
  // carry the same code.
  EXPECT_EQ(second.sqlState(), "23505");
  EXPECT_NE(second.error().find("exam_results_exam_learner_key"), std::string::npos)
      << second.error();
  // In another's name, or changed, or removed: refused.
  EXPECT_FALSE(alice.c.exec(forgedResult(exam, {{"learner", "'carol'"}})).ok());
  // Carol has no result for this exam, so the one-each key can not be the cause; the wording ties
  // the refusal to the row policy.
  EXPECT_NE(alice.c.error().find("row-level security"), std::string::npos) << alice.c.error();
  // No WHERE clause is given, so even a learner's own row is covered: a stored result is final,
  // for the teacher as for the learner.
  EXPECT_FALSE(alice.c.exec("UPDATE morvane.exam_results SET net_wpm = 99").ok());
  EXPECT_FALSE(alice.c.exec("DELETE FROM morvane.exam_results").ok());
  EXPECT_FALSE(teacher.c.exec("UPDATE morvane.exam_results SET net_wpm = 99").ok());
  EXPECT_FALSE(teacher.c.exec("DELETE FROM morvane.exam_results").ok());
  EXPECT_FALSE(teacher.c.exec(forgedResult(exam)).ok());
  // Each reads their own; the teacher reads them all.
  EXPECT_EQ(alice.count("exam_results"), 1);
  EXPECT_EQ(alice.count("exam_results", "learner = 'bob'"), 0);
  EXPECT_EQ(teacher.count("exam_results"), 2);
  EXPECT_EQ(teacher.count("exam_results", "late"), 0);
}

TEST(ExamRules, AResultAfterTheCloseIsLateInTheGraceAndRefusedAfterIt) {
  PgCluster* cluster = PgCluster::get();
  ASSERT_NE(cluster, nullptr);
  const std::string db = cluster->freshDatabase();
  // One result handed in by alice. late is looked at only when refusal is nullptr, so it stays
  // false in the cases that are refused.
  struct Case {
    const char* opens;
    const char* closes;
    const char* started;  // when_utc, seconds from now
    const char* seconds;
    bool late;
    const char* refusal;  // the server's words, or nullptr when it takes the result
  };
  // 2-minute exams: the grace is 7 minutes after the close.
  const std::vector<Case> cases = {
      {"-10 minutes", "1 hour", "-40", "30", false, nullptr},
      {"-10 minutes", "-1 minute", "-150", "30", true, nullptr},
      {"-20 minutes", "-410 seconds", "-480", "30", true, nullptr},
      {"-20 minutes", "-430 seconds", "-480", "30", false, "late"},
      {"-10 minutes", "-1 minute", "-30", "20", false, "late"},  // started after the close
      {"10 minutes", "1 hour", "-40", "30", false, "not open"},
      {"-10 minutes", "1 hour", "-200", "126", false, "the result lasted longer than its exam"},
      {"-10 minutes", "1 hour", "-40", "125", false, nullptr},
  };
  // The cases sit close to the limits. The grace is 420 seconds, so a close 410 seconds ago gives
  // a late result and one 430 seconds ago a refusal. A start 30 seconds ago, after a close 60
  // seconds ago, is refused though the grace still runs. For a 120-second exam 125 seconds pass
  // and 126 do not.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.opens) + " to " + c.closes + ", started " + c.started);
    // A new exam for each case keeps the one-each key out of the way, as alice hands in several
    // results in this database.
    const std::string exam = setExam(*cluster, db, c.opens, c.closes);
    Session alice(*cluster, db, "alice");
    // The speeds go to 0 because the default 15.2 belongs to 30 seconds: over 125 seconds 38
    // correct strikes make about 3.6, and the result could be refused for its speed instead of its
    // time.
    const stats::PgResult r =
        alice.c.exec(forgedResult(exam, {{"when_utc", std::string("extract(epoch FROM now())::"
                                                                  "bigint + ") +
                                                          c.started},
                                         {"seconds", c.seconds},
                                         {"net_wpm", "0"},
                                         {"raw_wpm", "0"}}));
    if (c.refusal == nullptr) {
      ASSERT_TRUE(r.ok()) << alice.c.error();
      EXPECT_EQ(alice.count("exam_results", "exam = " + exam), 1);
      EXPECT_EQ(alice.count("exam_results", "exam = " + exam + " AND late"), c.late ? 1 : 0);
    } else {
      EXPECT_FALSE(r.ok());
      // P0001 is the code of a RAISE in PL/pgSQL, so the refusal comes from a server function
      // rather than a constraint. The whole text is then compared, prefix included.
      EXPECT_EQ(r.sqlState(), "P0001");
      EXPECT_EQ(r.error(), std::string("ERROR:  ") + c.refusal);
    }
  }
}

TEST(ExamRules, AResultTakenAndSentAgainAfterTheGraceIsIgnoredNotRefused) {
  PgCluster* cluster = PgCluster::get();
  ASSERT_NE(cluster, nullptr);
  const std::string db = cluster->freshDatabase();
  const std::string exam = setExam(*cluster, db, "-10 minutes", "1 hour");
  Session alice(*cluster, db, "alice");
  // The text is sent twice, but now() is worked out afresh the second time, so when_utc may
  // differ. The id is what marks the two as the same result.
  const std::string result = forgedResult(exam, {{"id", "'00000000-0000-4000-8000-000000000002'"}});
  ASSERT_TRUE(alice.c.exec(result).ok()) << alice.c.error();
  // The close moves to an hour ago, far past the 7 minutes of grace. The second send succeeds only
  // if the time rule lets an id already stored go by.
  cluster->admin(db,
                 "UPDATE morvane.exams SET opens = now() - interval '2 hours',"
                 " closes = now() - interval '1 hour' WHERE id = " +
                     exam);
  const stats::PgResult again = alice.c.exec(result);
  EXPECT_TRUE(again.ok()) << alice.c.error();
  EXPECT_EQ(alice.count("exam_results"), 1);
}

TEST(ExamRules, TheServerRefusesAnExamOrAResultOutsideItsLimits) {
  PgCluster* cluster = PgCluster::get();
  ASSERT_NE(cluster, nullptr);
  const std::string db = cluster->freshDatabase();
  Session teacher(*cluster, db, "teacher"), alice(*cluster, db, "alice");
  const auto set = [&](const std::map<std::string, std::string>& changes) {
    std::map<std::string, std::string> v = {
        {"class", "'4b'"},  {"title", "'Week 1'"},
        {"minutes", "2"},   {"body", "E'the cat\\nsat'"},
        {"opens", "now()"}, {"closes", "now() + interval '1 hour'"}};
    for (const auto& [column, value] : changes) v[column] = value;
    std::string names, values;
    for (const auto& [name, text] : v) {
      names += (names.empty() ? "" : ", ") + name;
      values += (values.empty() ? "" : ", ") + text;
    }
    return teacher.c.exec("INSERT INTO morvane.exams(" + names + ") VALUES(" + values + ")");
  };
  // The unchanged defaults must pass first, or the refusals below would prove nothing about the
  // column each one changes.
  ASSERT_TRUE(set({}).ok()) << teacher.c.error();
  // The longest that pass: a title of 60 and a body line of 78. The list below tries 61 and 79.
  ASSERT_TRUE(set({{"title", "repeat('t', 60)"}, {"body", "repeat('b', 78)"}}).ok())
      << teacher.c.error();
  // One column changes at a time. A close equal to the opening is an empty window, and the body
  // that begins with a short line shows that later lines are measured too. Backslashes are doubled
  // so that the SQL E string, not C++, turns them into control characters.
  const std::vector<std::pair<const char*, std::string>> exams = {
      {"minutes", "0"},
      {"minutes", "61"},
      {"closes", "now()"},
      {"closes", "now() - interval '1 minute'"},
      {"title", "''"},
      {"title", "repeat('t', 61)"},
      {"title", "E'Week\\t1'"},
      {"title", "E'Week \\u202e1'"},
      {"body", "repeat('b', 79)"},
      {"body", "E'short\\n' || repeat('b', 79)"},
      {"body", "E'tab\\there'"},
      {"body", "E' \\n '"},
      {"body", "repeat(E'a\\n', 45001)"},
      {"class", "''"},
      {"class", "' 4b'"},
      {"class", "E'4\\033b'"},
      {"teacher", "'someone'"},
  };
  for (const auto& [column, value] : exams)
    EXPECT_FALSE(set({{column, value}}).ok()) << column << " = " << value;
  EXPECT_EQ(teacher.count("exams"), 2);

  const std::string exam = teacher.c.exec("SELECT min(id) FROM morvane.exams").text(0, 0);
  // Each entry spoils one column of a result that would pass: 15.3 is just above the 15.2 that 38
  // strikes in 30 seconds give, 41 correct is more than the 40 strikes, and 39 typed entries do
  // not match 40 expected.
  const std::vector<std::pair<const char*, std::string>> results = {
      {"seconds", "'NaN'"},        {"seconds", "3606"},
      {"accuracy", "101"},         {"net_wpm", "15.3"},
      {"correct", "41"},           {"typed", "array_fill(97, ARRAY[39])"},
      {"expected", "'{97,NULL}'"}, {"when_utc", "946684799"},
      {"exam", "999999"},
  };
  // These refusals must leave nothing behind: had one been taken, the attempt after the loop would
  // break the one-each key.
  for (const auto& [column, value] : results)
    EXPECT_FALSE(alice.c.exec(forgedResult(exam, {{column, value}})).ok())
        << column << " = " << value;
  // An attempt left before a key was struck is still the one attempt.
  EXPECT_TRUE(alice.c
                  .exec(forgedResult(exam, {{"seconds", "3"},
                                            {"net_wpm", "0"},
                                            {"raw_wpm", "0"},
                                            {"correct", "0"},
                                            {"incorrect", "0"},
                                            {"extra", "0"},
                                            {"expected", "'{}'"},
                                            {"typed", "'{}'"},
                                            {"ms", "'{}'"}}))
                  .ok())
      << alice.c.error();
}

// The exams come to a server of the version before them, keeping its lines
// and tests.
TEST(ExamRules, AnUpgradeFromTheVersionBeforeAddsTheExams) {
  PgCluster* cluster = PgCluster::get();
  ASSERT_NE(cluster, nullptr);
  cluster->admin("postgres", "CREATE DATABASE exams_upgrade");
  stats::PgConnection owner;
  ASSERT_TRUE(owner.connect(cluster->conninfo("exams_upgrade")));
  // Stops at version 3, which has no exams, as the failed query below confirms. The row stored
  // next is what the upgrade has to carry over.
  ASSERT_TRUE(stats::setUpServer(owner, 3).ok);
  ASSERT_TRUE(owner
                  .exec("INSERT INTO morvane.tests(id, when_utc, unit, length, text_kind, seconds,"
                        " net_wpm, raw_wpm, accuracy, consistency, correct, incorrect, extra,"
                        " missed, expected, typed, ms) VALUES(gen_random_uuid(),"
                        " extract(epoch FROM now())::bigint, 'seconds', 30, 'words', 30, 1, 1, "
                        "100, 100, 10, 0, 0, 0, array_fill(97, ARRAY[10]),"
                        " array_fill(97, ARRAY[10]), array_fill(9, ARRAY[10]))")
                  .ok())
      << owner.error();
  EXPECT_FALSE(owner.exec("SELECT count(*) FROM morvane.exams").ok());
  const stats::ServerSetup four = stats::setUpServer(owner, 4);
  ASSERT_TRUE(four.ok) << four.error;
  EXPECT_EQ(four.fromVersion, 3);
  EXPECT_EQ(four.toVersion, 4);
  EXPECT_EQ(owner.exec("SELECT count(*) FROM morvane.tests").integer(0, 0), 1);
  const std::string exam = setExam(*cluster, "exams_upgrade", "-1 minute", "1 hour");
  EXPECT_NE(exam, "0");
  // Shows that the new tables take rows, and gives the repeated setup below something to keep.
  EXPECT_TRUE(owner.exec(forgedResult(exam)).ok()) << owner.error();
  // And again over what is there.
  owner.exec("DELETE FROM morvane.schema_version");
  // With the version record gone, setup meets tables it has no record of; it must succeed and
  // leave the stored result in place.
  EXPECT_TRUE(stats::setUpServer(owner, 4).ok);
  EXPECT_EQ(owner.exec("SELECT count(*) FROM morvane.exam_results").integer(0, 0), 1);
}

}  // namespace
