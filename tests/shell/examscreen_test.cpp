// The teacher's screen of an exam's results, drawn from rows as the class
// server gives them: the figures under their headings, a late result marked
// in light red, the learners who did not take it last, and the scrolling of
// the class report.

#include "shell/examscreen.h"

#include <cstdlib>
#include <ctime>

#include "console/colors.h"
#include "console/scripted.h"
#include "shell/classscreen.h"
#include "support/screen_expect.h"

using testsupport::attr;
using testsupport::row;
using testsupport::rowsAre;

namespace {

// Builds a report by hand and lets showExamReport draw it on a scripted console, then compares
// rows and colours of the screen. The helpers result() and absent() make the rows, report() the
// exam around them, and show() runs the screen at a chosen time. Keys and looks at the screen must
// be scripted before show() is called, because it returns only when the screen is left or the
// script runs out.
constexpr int64_t kOpens = 1800262800;  // 2027-01-18 09:00 UTC
constexpr int64_t kCloses = kOpens + 3600;

// The fixed figures show the rounding: accuracy 96.4 is drawn as 96 and consistency 71.6 as 72.
// Whether a result is late is set by the caller and not worked out from received, so a test must
// keep the two in step.
stats::ExamReportRow result(const std::string& learner, double net, int64_t received,
                            bool late = false) {
  stats::ExamReportRow r;
  r.learner = learner;
  r.taken = true;
  r.result.netWpm = net;
  r.result.rawWpm = net + 2.05;
  r.result.accuracy = 96.4;
  r.result.consistency = 71.6;
  r.result.correct = 412;
  r.result.incorrect = 9;
  r.result.extra = 2;
  r.result.missed = 14;
  r.receivedUtc = received;
  r.late = late;
  return r;
}

// Sets the name and nothing else; the screen then draws "not taken" in place of the figures.
stats::ExamReportRow absent(const std::string& learner) {
  stats::ExamReportRow r;
  r.learner = learner;
  return r;
}

class ExamScreenTest : public ::testing::Test {
 protected:
  // The screen gives times in local time, so the zone is fixed before anything is drawn. Then
  // kOpens + 300 reads 09:05 on any machine.
  ExamScreenTest() {
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
  }
  ~ExamScreenTest() override {
    ::unsetenv("TZ");
    ::tzset();
  }
  ScriptedConsole console;
  stats::ExamReport report() {
    stats::ExamReport r;
    r.ok = r.found = true;
    r.exam.id = 12;
    r.exam.title = "Week 1";
    r.exam.className = "4b";
    r.exam.minutes = 2;
    r.exam.opensUtc = kOpens;
    r.exam.closesUtc = kCloses;
    return r;
  }
  // True means that a key left the screen, false that the script ended while the screen still
  // waited. A test that scripts no key therefore expects false and looks at the picture left
  // standing. The default time is ten minutes after the close, which the heading shows as closed.
  bool show(const stats::ExamReport& r, int64_t now = kCloses + 600) {
    try {
      showExamReport(r, "host=lab dbname=class", now);
    } catch (const ScriptEnd&) {
      return false;
    }
    return true;
  }
};

TEST_F(ExamScreenTest, EachResultUnderItsHeadingsTheLateMarkedAndTheAbsentLast) {
  stats::ExamReport r = report();
  r.rows = {result("alice", 41.25, kOpens + 300),
            result("bob-with-a-long-name", 9.5, kCloses + 90, true), absent("carol")};
  EXPECT_FALSE(show(r));
  // Names longer than 15 columns keep 14 characters and a "~". The seconds of the time sent are
  // dropped: kCloses + 90 is 10:01:30 and shows as 10:01.
  EXPECT_TRUE(rowsAre(
      1, {
             " Exam report   Exam 12: Week 1, class 4b, 2 min",
             " 2027-01-18 09:00 to 2027-01-18 10:00 (closed), 2 taken, 1 not   host=lab dbn~",
             " Learner           Net   Raw  Acc% Cons% Right Wrong Extra Missed Sent        L",
             " alice            41.2  43.3    96    72   412     9     2     14 01-18 09:05",
             " bob-with-a-lon~   9.5  11.6    96    72   412     9     2     14 01-18 10:01 L",
             " carol            not taken",
         }));
  // The mask keeps the foreground colour and drops the background. Row 4 is alice, 5 the late
  // result and 6 the absent learner.
  EXPECT_EQ(attr(19, 4) & 0x0F, color::yellow);  // the net speed the order is by
  EXPECT_EQ(attr(examscreen::kLateColumn, 5) & 0x0F, color::lightRed);
  EXPECT_EQ(attr(2, 6) & 0x0F, color::lightGrey);
  EXPECT_TRUE(rowsAre(24, {" Fastest net WPM first.  L sent late, in the grace after the close",
                           " Up, Down, PgUp, PgDn scroll; any other key leaves."}));
}

TEST_F(ExamScreenTest, ScrollsALongClassAndSaysWhenThereIsNoOne) {
  stats::ExamReport r = report();
  // Falling speeds keep the rows fastest first, so learner100 is at the top and a row's number
  // tells how far the list has moved.
  for (int i = 0; i < 30; ++i)
    r.rows.push_back(result("learner" + std::to_string(100 + i), 60 - i, kOpens));
  std::vector<std::string> seen;
  console.script().action([&] {
    seen.push_back(row(classscreen::kKeysRow));
    seen.push_back(row(2));
  });
  // The list stops at its last full page: with 19 of 30 rows in view the top row can move down by
  // 11 at most, which brings up learner111.
  console.script().extended(81).action([&] { seen.push_back(row(classscreen::kFirstRow)); });
  // A key that does not scroll leaves the screen, so show() gives true here.
  console.script().key('q');
  EXPECT_TRUE(show(r, kOpens + 60));
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_NE(seen[0].find("1-19 of 30"), std::string::npos) << seen[0];
  EXPECT_NE(seen[1].find("(open), 30 taken, 0 not"), std::string::npos) << seen[1];
  EXPECT_EQ(seen[2].substr(0, 11), " learner111");

  stats::ExamReport empty = report();
  // No keys are left in the script, so this second screen ends with false. One minute before
  // kOpens the exam counts as not open yet.
  EXPECT_FALSE(show(empty, kOpens - 60));
  EXPECT_NE(row(2).find("(not open yet), 0 taken, 0 not"), std::string::npos) << row(2);
  EXPECT_EQ(row(classscreen::kFirstRow),
            " No results, and no learner of the class practised in 28 days.");
}

}  // namespace
