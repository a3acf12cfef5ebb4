// The learner's open exams as the class server gives them: only the class's,
// only while open, not once the learner's result is there, and nothing
// (soon) from a server that is not there.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "delay_proxy.h"
#include "pgcluster.h"
#include "shell/examwatch.h"

namespace {

std::vector<std::string> titlesOf(const std::vector<ExamOffer>& exams) {
  std::vector<std::string> out;
  for (const ExamOffer& e : exams) out.emplace_back(e.title.begin(), e.title.end());
  return out;
}

TEST(ExamOffer, OnlyTheClasssOpenExamsNotYetTaken) {
  pgtest::PgCluster* pg = pgtest::PgCluster::get();
  ASSERT_NE(pg, nullptr);
  const std::string db = pg->freshDatabase();
  pg->admin(db,
            "INSERT INTO morvane.exams(class, title, minutes, body, opens, closes, teacher) VALUES"
            " ('4b', 'Week 1', 2, E'the sea\\nwas calm', now() - interval '1 hour',"
            "  now() + interval '1 hour', 'teacher'),"
            " ('4b', 'Closed', 2, 'x', now() - interval '2 hour', now() - interval '1 hour',"
            "  'teacher'),"
            " ('4b', 'Not yet', 2, 'x', now() + interval '1 hour', now() + interval '2 hour',"
            "  'teacher'),"
            " ('5a', 'Other class', 2, 'x', now() - interval '1 hour', now() + interval '1 hour',"
            "  'teacher'),"
            " ('4b', 'Week 2', 60, 'y', now() - interval '30 minutes', now() + interval '1 hour',"
            "  'teacher')");
  const std::atomic<bool> go{false};
  const std::vector<ExamOffer> alices = serverExamQuery(pg->conninfo(db, "alice"), "4b")(go);
  ASSERT_EQ(titlesOf(alices), (std::vector<std::string>{"Week 1", "Week 2"}));
  EXPECT_EQ(alices[0].minutes, 2u);
  EXPECT_EQ(alices[0].lines, (std::vector<std::string>{"the sea", "was calm"}));
  EXPECT_EQ(alices[1].minutes, 60u);

  // Once alice's result of Week 1 is there, she is offered Week 2 alone;
  // bob still both.
  pg->admin(db,
            "INSERT INTO morvane.exam_results(id, exam, learner, when_utc, seconds, net_wpm,"
            " raw_wpm, accuracy, consistency, correct, incorrect, extra, missed, expected, typed,"
            " ms) SELECT gen_random_uuid(), id, 'alice', extract(epoch FROM now())::bigint, 120,"
            " 0, 0, 0, 0, 0, 0, 0, 0, '{}', '{}', '{}' FROM morvane.exams WHERE title = 'Week 1'");
  EXPECT_EQ(titlesOf(serverExamQuery(pg->conninfo(db, "alice"), "4b")(go)),
            (std::vector<std::string>{"Week 2"}));
  EXPECT_EQ(titlesOf(serverExamQuery(pg->conninfo(db, "bob"), "4b")(go)),
            (std::vector<std::string>{"Week 1", "Week 2"}));
}

TEST(ExamOffer, AServerThatIsNotThereGivesNoneAndAStopEndsTheWaitAtOnce) {
  pgtest::PgCluster* pg = pgtest::PgCluster::get();
  ASSERT_NE(pg, nullptr);
  // A database that is not there: refused at once.
  const std::atomic<bool> go{false};
  EXPECT_TRUE(serverExamQuery(pg->conninfo("nosuch", "alice"), "4b")(go).empty());
  // A watch on a server that takes the connection and never answers
  // stops within a slice when the run ends, long before its limit.
  const pgtest::BlackHole hole;
  const auto began = std::chrono::steady_clock::now();
  {
    const ExamWatch watch(serverExamQuery("host=127.0.0.1 port=" + std::to_string(hole.port()) +
                                              " dbname=x user=alice connect_timeout=30",
                                          "4b"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(watch.answered());
    EXPECT_EQ(watch.offer(), nullptr);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(3));
}

}  // namespace
