// The results of exams in the store: kept with their exam, owner and
// strikes whatever the figures (nothing typed too), each with an id to be
// sent by; what became of one; which exams a learner has a result of; and a
// database of the version before brought up to them with its tests kept.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stats/schema.h"
#include "stats/speedtests.h"
#include "stats/store.h"
#include "support/raw_database.h"
#include "support/temp_folder.h"

namespace {

using stats::TestRecord;

class ExamResultStore : public ::testing::Test {
 protected:
  std::string file() const { return folder.file("vx.db"); }
  testsupport::TempFolder folder{"exams"};
};

TestRecord resultOf(const std::string& learner, const std::string& server, double net) {
  TestRecord t;
  t.whenUtc = 1'800'000'000;
  t.kind = {stats::TestKind::Unit::seconds, 120, "exam"};
  t.seconds = 120;
  t.netWpm = net;
  t.rawWpm = net;
  t.accuracy = 100;
  t.correct = 10;
  t.strikes = {{U'é', U'é', 0}, {U'й', U'x', 180}};
  t.learner = learner;
  t.server = server;
  t.className = "4b";
  return t;
}

const std::string kServer = "host=/tmp port=5432 dbname=class";

TEST_F(ExamResultStore, ABaseOfTheVersionBeforeKeepsItsTestsAndTakesResults) {
  {
    testsupport::RawDatabase raw(file());
    ASSERT_TRUE(raw.opened()) << raw.error();
    ASSERT_TRUE(stats::schema::migrate(raw.handle(), 0, stats::kExamResultsVersion - 1));
    ASSERT_TRUE(raw.exec(
        "INSERT INTO tests(when_utc, unit, length, text, seconds, net_wpm, raw_wpm, accuracy,"
        " consistency, correct, incorrect, extra, missed, strikes, learner) VALUES"
        " (1, 'seconds', 30, 'words', 30, 40, 42, 95, 80, 100, 2, 0, 0, x'616161', 'alice')"))
        << raw.error();
  }
  int64_t alices = 0, empty = 0, bobs = 0;
  {
    stats::Store store(file());
    alices = store.recordExamResult({.exam = 7, .title = "Week 3 · été", .minutes = 2},
                                    resultOf("alice", kServer, 30));
    // Handed in with nothing typed: kept all the same, as the exam's one try.
    TestRecord nothing = resultOf("alice", kServer, 0);
    nothing.strikes.clear();
    nothing.correct = 0;
    empty = store.recordExamResult({.exam = 8, .title = "Week 4", .minutes = 1}, nothing);
    bobs = store.recordExamResult({.exam = 7, .title = "Week 3 · été", .minutes = 2},
                                  resultOf("bob", kServer, 40));
    ASSERT_FALSE(store.failed()) << store.failure();
    EXPECT_GT(alices, 0);
    EXPECT_GT(empty, alices);
    EXPECT_GT(bobs, empty);
    // Which exams each has taken, here, for that server alone.
    EXPECT_EQ(store.examsTaken("alice", kServer), (std::vector<int64_t>{7, 8}));
    EXPECT_EQ(store.examsTaken("bob", kServer), (std::vector<int64_t>{7}));
    EXPECT_TRUE(store.examsTaken("alice", "host=/elsewhere port=5432 dbname=class").empty());
    const stats::ExamResultState waiting = store.examResultState(alices);
    EXPECT_TRUE(waiting.found);
    EXPECT_FALSE(waiting.sent);
    EXPECT_TRUE(waiting.refused.empty());
  }
  testsupport::RawDatabase raw(file());
  EXPECT_EQ(raw.integer("PRAGMA user_version"), stats::kSchemaVersion);
  EXPECT_EQ(raw.values("SELECT learner, net_wpm FROM tests"), "alice;40.0;");
  EXPECT_EQ(raw.values("SELECT exam, title, minutes, learner, class, when_utc, length(uuid),"
                       " sent, coalesce(refused, 'none'), length(strikes) FROM exam_results"
                       " ORDER BY id"),
            "7;Week 3 · été;2;alice;4b;1800000000;36;0;none;24;"
            "8;Week 4;1;alice;4b;1800000000;36;0;none;0;"
            "7;Week 3 · été;2;bob;4b;1800000000;36;0;none;24;");
  // Marked as the sender marks it: sent, or refused with the server's words.
  ASSERT_TRUE(
      raw.exec("UPDATE exam_results SET sent = 1 WHERE id = " + std::to_string(alices) +
               "; UPDATE exam_results SET refused = 'late' WHERE id = " + std::to_string(bobs)));
  const stats::Store reader(file(), stats::Store::Access::read);
  EXPECT_TRUE(reader.examResultState(alices).sent);
  EXPECT_EQ(reader.examResultState(bobs).refused, "late");
  EXPECT_FALSE(reader.examResultState(bobs).sent);
  EXPECT_FALSE(reader.examResultState(bobs + 1).found);
}

}  // namespace
