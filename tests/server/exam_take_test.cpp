// Exams taken from the menu against a real server: two learners each hand
// in one result, one of them with the server stopped at the exam's end (it
// arrives once, with the next run); a second result of a learner's refused
// as taken, one sent after the grace as late, each kept here with its reason
// and counted in the end's message.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pgcluster.h"
#include "shell/examwatch.h"
#include "shell/session.h"
#include "shell/tutor.h"
#include "shell/tutor_fixture.h"
#include "stats/store.h"
#include "support/raw_database.h"

namespace {

using testsupport::dump;

class ExamTake : public TutorTest {
 protected:
  void SetUp() override {
    TutorTest::SetUp();
    pg = pgtest::PgCluster::get();
    ASSERT_NE(pg, nullptr);
    db = pg->freshDatabase();
    const stats::PgResult r = pg->admin(
        db,
        "INSERT INTO morvane.exams(class, title, minutes, body, opens, closes, teacher) VALUES"
        " ('4b', 'Week 1', 1, E'the sea was calm\\nand the sky', now() - interval '1 minute',"
        "  now() + interval '1 hour', 'teacher'),"
        " ('4b', 'Long closed', 1, 'x', now() - interval '2 hour', now() - interval '10 minutes',"
        "  'teacher') RETURNING id");
    ASSERT_EQ(r.rows(), 2);
    exam = r.integer(0, 0);
    closed = r.integer(1, 0);
  }

  // The tutor as `learner` of class 4b, its own record and statistics; the
  // script's first key waits until the open exams have come.
  ProgramResult tutorAs(const std::string& learner) {
    std::vector<std::string> args = files();
    args[3] = path(learner + ".rec");
    ended = false;
    try {
      return runInSession(args,
                          [this](Session& session) {
                            session.exams = std::make_unique<ExamWatch>(
                                serverExamQuery(session.server.conninfo, session.server.className));
                            watch = session.exams.get();
                            practiseTutor(session);
                          },
                          {pg->conninfo(db, learner), "4b", false});
    } catch (const ScriptEnd&) {
      ended = true;
      return {-1, {}};
    }
  }
  std::function<void()> answered() {
    return [this] {
      for (int i = 0; i < 10000 && !watch->answered(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
  }
  // From the start: X, Enter, a few words, the minute, back to the menu and out.
  void takeIt(std::function<void()> atTheEnd = {}) {
    keys().action(answered()).key(' ').key(' ').key('x').key(kEnter).type("the sea", 100);
    // The minute runs out 60 s after the first key; the results wait.
    keys().action(
        atTheEnd ? atTheEnd : [] {}, 50000);
    keys().key(' ', 15000);
    exitFromMenu(keys());
  }
  std::string onServer(const std::string& query) { return pg->admin(db, query).text(0, 0); }
  std::string localState(const std::string& learner) {
    testsupport::RawDatabase raw(path(learner + ".db"));
    return raw.values("SELECT exam, sent, coalesce(refused, '-') FROM exam_results ORDER BY id");
  }

  pgtest::PgCluster* pg = nullptr;
  std::string db;
  int64_t exam = 0, closed = 0;
  ExamWatch* watch = nullptr;
};

TEST_F(ExamTake, TwoLearnersEachOnceTheSecondThroughAStoppedServer) {
  takeIt();
  ProgramResult r = tutorAs("alice");
  EXPECT_FALSE(ended) << dump();
  EXPECT_EQ(r.status, 0) << r.message;
  EXPECT_EQ(r.message, "");
  EXPECT_EQ(onServer("SELECT string_agg(learner || ' ' || correct || ' ' || late, ',')"
                     " FROM morvane.exam_results"),
            "alice 7 false");
  EXPECT_EQ(localState("alice"), std::to_string(exam) + ";1;-;");

  // Bob's server stops as his exam ends: his result waits here.
  clearScreen();
  takeIt([this] { ASSERT_TRUE(pg->stopServer()); });
  r = tutorAs("bob");
  EXPECT_FALSE(ended) << dump();
  EXPECT_NE(r.message.find("1 exam result waits for the server"), std::string::npos) << r.message;
  EXPECT_EQ(localState("bob"), std::to_string(exam) + ";0;-;");
  ASSERT_TRUE(pg->startServer());

  // His next run sends it; X is not offered, his result being here.
  clearScreen();
  std::optional<Screen> menu;
  keys().action(answered()).key(' ').key(' ');
  keys().action([&] { menu = keys().lastPresented(); }, 300);
  exitFromMenu(keys());
  r = tutorAs("bob");
  EXPECT_EQ(r.message, "");
  ASSERT_TRUE(menu);
  std::string hints;
  for (int x = 29; x < 72; ++x) hints += static_cast<char>(menu->cell(x, 22).ch);
  EXPECT_EQ(hints, "D Drill   R Results   W Speed test         ");
  EXPECT_EQ(localState("bob"), std::to_string(exam) + ";1;-;");

  // Sent once more as if its mark were lost: still there once.
  {
    testsupport::RawDatabase raw(path("bob.db"));
    ASSERT_TRUE(raw.exec("UPDATE exam_results SET sent = 0"));
  }
  clearScreen();
  keys().action(answered()).key(' ').key(' ');
  exitFromMenu(keys());
  r = tutorAs("bob");
  EXPECT_EQ(r.message, "");
  EXPECT_EQ(onServer("SELECT string_agg(learner || ' ' || correct, ',' ORDER BY learner)"
                     " FROM morvane.exam_results"),
            "alice 7,bob 7");
}

TEST_F(ExamTake, ASecondTryIsRefusedAsTakenAndOneAfterTheGraceAsLate) {
  takeIt();
  ProgramResult r = tutorAs("alice");
  ASSERT_EQ(r.message, "");
  // A second result of the same exam (as from another computer), and one of
  // the exam closed long ago: both refused, both kept here with the reason.
  {
    stats::Store store(path("alice.db"));
    stats::TestRecord again;
    again.whenUtc = std::stoll(onServer("SELECT extract(epoch FROM now())::bigint"));
    again.kind = {stats::TestKind::Unit::seconds, 60, "exam"};
    again.seconds = 60;
    again.learner = "alice";
    again.server = stats::serverIdentity(pg->conninfo(db, "alice")).server;
    again.className = "4b";
    ASSERT_GT(store.recordExamResult({.exam = exam, .title = "Week 1", .minutes = 1}, again), 0);
    again.whenUtc -= 20 * 60;
    ASSERT_GT(store.recordExamResult({.exam = closed, .title = "Long closed", .minutes = 1}, again),
              0);
  }
  clearScreen();
  keys().action(answered()).key(' ').key(' ');
  exitFromMenu(keys());
  r = tutorAs("alice");
  EXPECT_EQ(localState("alice"), std::to_string(exam) + ";1;-;" + std::to_string(exam) +
                                     ";0;taken;" + std::to_string(closed) + ";0;late;");
  EXPECT_NE(r.message.find("2 exam results were set aside"), std::string::npos) << r.message;
  EXPECT_EQ(onServer("SELECT count(*) FROM morvane.exam_results"), "1");
}

}  // namespace
