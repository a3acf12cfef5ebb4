// Exam results from the local store to the class server: handed in once
// however often they are sent, with their strikes' characters; a second
// result of the learner's refused as "taken", one after the grace as
// "late"; each set aside here with that reason.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classroom/examoutbox.h"
#include "pgcluster.h"
#include "stats/store.h"
#include "support/temp_folder.h"

namespace {

stats::TestRecord resultOf(const std::string& learner, const std::string& server, int64_t whenUtc) {
  stats::TestRecord t;
  t.whenUtc = whenUtc;
  t.kind = {stats::TestKind::Unit::seconds, 60, "exam"};
  t.seconds = 60;
  t.netWpm = 0.2;
  t.rawWpm = 0.5;
  t.accuracy = 66.7;
  t.correct = 2;
  t.incorrect = 1;
  t.strikes = {{U'é', U'é', 0}, {U'й', U'x', 180}, {U'σ', U'σ', 200}};
  t.learner = learner;
  t.server = server;
  t.className = "4b";
  return t;
}

// Sends what waits as the learner, as one batch, and marks or sets aside
// each result by the server's answer; the reasons given.
std::vector<std::string> sendAll(stats::PgConnection& c, stats::ExamResultOutbox& box) {
  std::vector<std::string> reasons;
  for (const stats::OutgoingExamResult& o : box.unsent(100)) {
    const stats::PgResult r = c.exec(stats::examResultsInsert(), stats::examResultsParams({o}));
    if (r.ok()) {
      EXPECT_TRUE(box.markSent({o.localId}));
    } else {
      EXPECT_TRUE(stats::refusesTheResult(r)) << r.error();
      reasons.push_back(stats::refusalOf(r));
      EXPECT_TRUE(box.setAside(o.localId, reasons.back()));
    }
  }
  return reasons;
}

TEST(ExamSend, OnceEachWithItsStrikesAndTheRefusalsSetAside) {
  pgtest::PgCluster* pg = pgtest::PgCluster::get();
  ASSERT_NE(pg, nullptr);
  const std::string db = pg->freshDatabase();
  const stats::PgResult exams = pg->admin(
      db,
      "INSERT INTO morvane.exams(class, title, minutes, body, opens, closes, teacher) VALUES"
      " ('4b', 'Open', 1, 'x', now() - interval '1 hour', now() + interval '1 hour', 'teacher'),"
      " ('4b', 'Long closed', 1, 'x', now() - interval '2 hour', now() - interval '10 minutes',"
      "  'teacher') RETURNING id");
  ASSERT_EQ(exams.rows(), 2);
  const int64_t open = exams.integer(0, 0), closed = exams.integer(1, 0);
  const std::string server = "host=test dbname=class";
  const int64_t now = pg->admin(db, "SELECT extract(epoch FROM now())::bigint").integer(0, 0);

  testsupport::TempFolder folder{"examsend"};
  const std::string file = folder.file("vx.db");
  {
    stats::Store store(file);
    ASSERT_GT(store.recordExamResult({.exam = open, .title = "Open", .minutes = 1},
                                     resultOf("alice", server, now - 70)),
              0);
    // Started before its exam closed, but sent long after the grace.
    ASSERT_GT(store.recordExamResult({.exam = closed, .title = "Long closed", .minutes = 1},
                                     resultOf("alice", server, now - 20 * 60)),
              0);
    // Another of the open exam's, as a second try would be.
    ASSERT_GT(store.recordExamResult({.exam = open, .title = "Open", .minutes = 1},
                                     resultOf("alice", server, now - 5)),
              0);
    // Bob's waits for bob.
    ASSERT_GT(store.recordExamResult({.exam = open, .title = "Open", .minutes = 1},
                                     resultOf("bob", server, now - 5)),
              0);
  }
  stats::ExamResultOutbox box(file, "alice", server);
  EXPECT_EQ(box.unsentCount(), 3u);
  stats::PgConnection alice;
  ASSERT_TRUE(alice.connect(pg->conninfo(db, "alice"))) << alice.error();

  // The first, sent twice as after a lost answer: there once.
  const std::vector<stats::OutgoingExamResult> first = box.unsent(1);
  ASSERT_EQ(first.size(), 1u);
  for (int i = 0; i < 2; ++i) {
    const stats::PgResult r =
        alice.exec(stats::examResultsInsert(), stats::examResultsParams(first));
    ASSERT_TRUE(r.ok()) << r.error();
  }
  EXPECT_EQ(sendAll(alice, box), (std::vector<std::string>{"late", "taken"}));
  EXPECT_EQ(box.unsentCount(), 0u);
  EXPECT_EQ(pg->admin(db,
                      "SELECT learner || ' ' || exam || ' ' || late || ' ' || when_utc || ' '"
                      " || expected::text || typed::text || ms::text FROM morvane.exam_results")
                .text(0, 0),
            "alice " + std::to_string(open) + " false " + std::to_string(now - 70) +
                " {233,1081,963}{233,120,963}{0,180,200}");
  EXPECT_EQ(pg->admin(db, "SELECT count(*) FROM morvane.exam_results").integer(0, 0), 1);

  const stats::Store reader(file, stats::Store::Access::read);
  const std::vector<stats::ExamResultRow> kept = reader.examResults(10);
  ASSERT_EQ(kept.size(), 4u);
  std::vector<std::string> states;
  for (const auto& k : kept)
    states.push_back(k.state.sent ? "sent" : k.state.refused.empty() ? "waits" : k.state.refused);
  // Newest first: bob's waits, alice's second taken, the late one, the first sent.
  EXPECT_EQ(states, (std::vector<std::string>{"waits", "taken", "sent", "late"}));
}

}  // namespace
