// Exams on a real server, through the program's own calls and commands: a
// teacher sets, lists and closes them, a learner sees what is open and not
// taken yet, and the report and the export read every result, the fastest
// first, and the learners of the class who have not taken it.

#include "classroom/exams.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "console/scripted.h"
#include "pgcluster.h"
#include "shell/examscreen.h"
#include "shell/program.h"
#include "support/screen_expect.h"
#include "support/temp_folder.h"

namespace {

using pgtest::PgCluster;

// Whole seconds by this process's clock. The SQL below uses the server's now(), so the tests
// compare two clocks and keep exam times a minute or more away from the present wherever open or
// closed matters.
int64_t now() { return static_cast<int64_t>(std::time(nullptr)); }

// The caller gives only the times, which decide whether the exam is open, still to come or past.
// Class, title and minutes are what the tests later expect back from the server; a test that needs
// another class changes it in the copy returned.
stats::NewExam weekOne(int64_t opens, int64_t closes) {
  stats::NewExam e;
  e.className = "4b";
  e.title = "Week 1";
  e.minutes = 2;
  e.lines = {"the cat sat", "on the mat"};
  e.opensUtc = opens;
  e.closesUtc = closes;
  return e;
}

// A result handed in through the learner's own role: 30 seconds, 210
// strikes, the first two "th" typed "tg".
bool handIn(PgCluster& cluster, const std::string& db, const std::string& learner, int64_t exam,
            double net, const std::string& extra = "") {
  // A connection of its own for each call, so the row goes in with the learner's rights. The
  // INSERT names no learner and no lateness, yet the reports show both: they are settled on the
  // server's side, not by what is sent here.
  stats::PgConnection c;
  if (!c.connect(cluster.conninfo(db, learner))) return false;
  // Started 40 s ago and 30 s long, so the run ended 10 s before it is sent; an exam must have
  // opened at least 40 s ago to hold it. Net and raw speed are both $2. Each array is 2 + 208 =
  // 210 long, the three kept equal so that strike n has its expected character, typed character
  // and time.
  const stats::PgResult r = c.exec(
      "INSERT INTO morvane.exam_results(id, exam, when_utc, seconds, net_wpm, raw_wpm, accuracy,"
      " consistency, correct, incorrect, extra, missed, expected, typed, ms)"
      " VALUES(gen_random_uuid(), $1, extract(epoch FROM now())::bigint - 40, 30, $2, $2, 95, 80,"
      " 200, 3, 1, 2, ARRAY[116,104] || array_fill(97, ARRAY[208]),"
      " ARRAY[116,103] || array_fill(97, ARRAY[208]), ARRAY[0,180] || array_fill(100, "
      "ARRAY[208]))" +
          extra,
      {std::to_string(exam), std::to_string(net)});
  // EXPECT, since ASSERT can not be used in a function that returns a value; the caller's
  // ASSERT_TRUE on the result is what stops the test.
  EXPECT_TRUE(r.ok()) << c.error();
  return r.ok();
}

// One practised line, put in by the admin so that any learner, class and day can be given without
// connecting as that learner. The names are pasted into the SQL and must hold no quote. Days
// become seconds: 27 gives 27 * 86400 = 2332800 before the server's now().
void addLine(PgCluster& cluster, const std::string& db, const std::string& learner,
             const std::string& className, int64_t daysAgo) {
  cluster.admin(db,
                "INSERT INTO morvane.lines(id, learner, class, when_utc, mode, course_line, keys,"
                " errors, seconds, keys_per_minute, accuracy, wpm, words, ended, expected, typed,"
                " ms) VALUES(gen_random_uuid(), '" +
                    learner + "', '" + className + "', extract(epoch FROM now())::bigint - " +
                    std::to_string(daysAgo * 86400) +
                    ", 'letter', 0, 1, 0, 1, 60, 100, 12, 0, 'done', '{97}', '{97}', '{0}')");
}

// A command as the program runs it, standard output and error kept.
struct Ran {
  int status = -1;
  std::string out, err;
};
Ran run(const std::vector<std::string>& args) {
  Ran ran;
  const CommandLine cl = parseCommandLine(args);
  std::ostringstream out, err;
  // The command runs in this process, so its output is caught by swapping the streams' buffers.
  // Both must be put back before out and err are destroyed, or std::cout and std::cerr would be
  // left pointing at dead buffers and the later output of the tests would go there.
  std::streambuf* const wasOut = std::cout.rdbuf(out.rdbuf());
  std::streambuf* const wasErr = std::cerr.rdbuf(err.rdbuf());
  ran.status = runPlain(cl);
  std::cout.rdbuf(wasOut);
  std::cerr.rdbuf(wasErr);
  ran.out = out.str();
  ran.err = err.str();
  return ran;
}

// One exam followed from set to closed, by three roles on one database. The steps build on each
// other: alice's result must be in before the count of 1, and the close must come before bob's
// late result.
TEST(Exams, ATeacherSetsAnExamALearnerSeesItUntilTakenAndTheTeacherClosesIt) {
  PgCluster* cluster = PgCluster::get();
  ASSERT_NE(cluster, nullptr);
  const std::string db = cluster->freshDatabase();
  stats::PgConnection teacher, alice, bob;
  ASSERT_TRUE(teacher.connect(cluster->conninfo(db, "teacher")));
  ASSERT_TRUE(alice.connect(cluster->conninfo(db, "alice")));
  ASSERT_TRUE(bob.connect(cluster->conninfo(db, "bob")));
  // Three exams that differ in one thing each: open in 4b, not yet open in 4b, and open in 5a. The
  // lists below must drop the right ones for time and for class.
  const stats::ExamSet open = stats::setExam(teacher, weekOne(now() - 60, now() + 3600));
  ASSERT_TRUE(open.ok) << open.error;
  const stats::ExamSet later = stats::setExam(teacher, weekOne(now() + 3600, now() + 7200));
  ASSERT_TRUE(later.ok) << later.error;
  stats::NewExam other = weekOne(now() - 60, now() + 3600);
  other.className = "5a";
  ASSERT_TRUE(stats::setExam(teacher, other).ok);
  // A learner sets nothing.
  EXPECT_FALSE(stats::setExam(alice, weekOne(now(), now() + 60)).ok);

  // The teacher's list has the exam still to come as well, after the open one; only the exam of 5a
  // is missing.
  const stats::ExamList list = stats::listExams(teacher, "4b");
  ASSERT_TRUE(list.ok) << list.error;
  ASSERT_EQ(list.exams.size(), 2u);
  EXPECT_EQ(list.exams[0].id, open.id);
  EXPECT_EQ(list.exams[0].teacher, "teacher");
  EXPECT_EQ(list.exams[0].minutes, 2);
  EXPECT_EQ(list.exams[1].id, later.id);

  // Of the two exams in 4b alice gets just the one whose time has begun, with its text, which she
  // needs to type it.
  const stats::OpenExams seen = stats::readOpenExams(alice, "4b");
  ASSERT_TRUE(seen.ok) << seen.error;
  ASSERT_EQ(seen.exams.size(), 1u);
  EXPECT_EQ(seen.exams[0].id, open.id);
  EXPECT_EQ(seen.exams[0].title, "Week 1");
  EXPECT_EQ(seen.exams[0].lines, (std::vector<std::string>{"the cat sat", "on the mat"}));
  EXPECT_TRUE(stats::readOpenExams(alice, "5b").exams.empty());

  // Handing in takes the exam off alice's list only; bob, who has sent nothing, still sees it.
  ASSERT_TRUE(handIn(*cluster, db, "alice", open.id, 30));
  EXPECT_TRUE(stats::readOpenExams(alice, "4b").exams.empty());
  EXPECT_EQ(stats::readOpenExams(bob, "4b").exams.size(), 1u);
  EXPECT_EQ(stats::listExams(teacher, "4b").exams[0].results, 1);

  // Closed early: no learner sees it, and one not open yet never opens.
  const stats::ExamClose closed = stats::closeExam(teacher, open.id);
  EXPECT_EQ(closed.outcome, stats::ExamClose::Outcome::closed) << closed.error;
  // The close was set an hour ahead; closing early brings it back to the present or before.
  EXPECT_LE(closed.closesUtc, now());
  EXPECT_TRUE(stats::readOpenExams(bob, "4b").exams.empty());
  EXPECT_EQ(stats::closeExam(teacher, later.id).outcome, stats::ExamClose::Outcome::closed);
  // The count covers all three exams. Two opened a minute ago, so 0 shows that closing the third
  // moved its opening back too, and it can not open by itself in an hour.
  EXPECT_EQ(
      cluster->admin(db, "SELECT count(*) FROM morvane.exams WHERE opens > now()").integer(0, 0),
      0);
  // The outcomes a caller must tell apart: closing twice changes nothing and says so, and an
  // unknown number is not a failure of the server. Alice is refused for her role even though the
  // exam is closed already, so she gets failed, not alreadyClosed.
  EXPECT_EQ(stats::closeExam(teacher, open.id).outcome, stats::ExamClose::Outcome::alreadyClosed);
  EXPECT_EQ(stats::closeExam(teacher, 999999).outcome, stats::ExamClose::Outcome::noSuchExam);
  EXPECT_EQ(stats::closeExam(alice, open.id).outcome, stats::ExamClose::Outcome::failed);
  // A result started before the close and sent now is taken, as late.
  ASSERT_TRUE(handIn(*cluster, db, "bob", open.id, 20));
  // Alice's 30 wpm comes before bob's 20, so row 0 is hers, sent while the exam was open, and row
  // 1 is his, sent after the close.
  const stats::ExamReport report = stats::readExamReport(teacher, open.id, now());
  ASSERT_EQ(report.rows.size(), 2u);
  EXPECT_FALSE(report.rows[0].late);
  EXPECT_TRUE(report.rows[1].late);
}

TEST(Exams, TheReportIsFastestFirstThenWhoPractisedInTheClassAndDidNotTakeIt) {
  PgCluster* cluster = PgCluster::get();
  ASSERT_NE(cluster, nullptr);
  const std::string db = cluster->freshDatabase();
  // PostgreSQL roles belong to the whole cluster, not to this fresh database. These three only
  // practise or stay away; none of them connects here.
  for (const char* learner : {"dave", "erin", "frank"})
    cluster->addRole(learner, "morvane_learner");
  stats::PgConnection teacher;
  ASSERT_TRUE(teacher.connect(cluster->conninfo(db, "teacher")));
  const stats::ExamSet set = stats::setExam(teacher, weekOne(now() - 600, now() + 3600));
  ASSERT_TRUE(set.ok) << set.error;
  // Alice hands in second but must be listed first, so the order of arrival can not pass for the
  // order of speed. Bob and carol tie at 20.5.
  ASSERT_TRUE(handIn(*cluster, db, "bob", set.id, 20.5));
  ASSERT_TRUE(handIn(*cluster, db, "alice", set.id, 41.25));
  ASSERT_TRUE(handIn(*cluster, db, "carol", set.id, 20.5));
  // 27 and 29 days lie a day to either side of the 28-day limit, so the seconds the test takes can
  // not tip either over it. Bob and carol get no line: their results alone must list them.
  addLine(*cluster, db, "alice", "4b", 1);  // took it: listed once
  addLine(*cluster, db, "dave", "4b", 27);  // in the class in the last 28 days
  addLine(*cluster, db, "frank", "4b", 0);
  addLine(*cluster, db, "erin", "4b", 29);  // not since
  addLine(*cluster, db, "erin", "5a", 0);   // another class

  const stats::ExamReport r = stats::readExamReport(teacher, set.id, now());
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_TRUE(r.found);
  EXPECT_EQ(r.exam.title, "Week 1");
  EXPECT_EQ(r.exam.className, "4b");
  std::vector<std::string> order;
  // A " -" marks who has not taken it, so the one comparison below checks order, membership and
  // the taken flag together.
  for (const stats::ExamReportRow& row : r.rows)
    order.push_back(row.learner + (row.taken ? "" : " -"));
  EXPECT_EQ(order, (std::vector<std::string>{"alice", "bob", "carol", "dave -", "frank -"}));
  EXPECT_DOUBLE_EQ(r.rows[0].result.netWpm, 41.25);
  EXPECT_EQ(r.rows[0].result.correct, 200u);
  EXPECT_EQ(r.rows[0].result.missed, 2u);
  EXPECT_TRUE(r.rows[0].result.strikes.empty());  // the screen does without them
  // The last argument asks for the strikes, left out by default. Strike 1 is the "h" typed as "g"
  // after 180 ms, which shows that the three arrays come back in step.
  const stats::ExamReport full = stats::readExamReport(teacher, set.id, now(), true);
  ASSERT_EQ(full.rows[0].result.strikes.size(), 210u);
  EXPECT_EQ(full.rows[0].result.strikes[1].typed, U'g');
  EXPECT_EQ(full.rows[0].result.strikes[1].ms, 180u);

  // A learner reads only their own result, and no exam once it closed.
  stats::PgConnection bob;
  ASSERT_TRUE(bob.connect(cluster->conninfo(db, "bob")));
  // The same call that gives the teacher five rows gives bob one: the other results are gone, and
  // so are dave and frank, whose practice he can not see.
  const stats::ExamReport own = stats::readExamReport(bob, set.id, now());
  ASSERT_TRUE(own.ok) << own.error;
  ASSERT_FALSE(own.rows.empty());
  EXPECT_EQ(own.rows[0].learner, "bob");
  EXPECT_EQ(own.rows.size(), 1u);
  // An exam that does not exist is an answer, not an error: ok stays true and found is false, so
  // callers must check both.
  const stats::ExamReport none = stats::readExamReport(teacher, 999999, now());
  EXPECT_TRUE(none.ok);
  EXPECT_FALSE(none.found);
}

TEST(ExamCommands, SetListReportExportAndClose) {
  PgCluster* cluster = PgCluster::get();
  ASSERT_NE(cluster, nullptr);
  const std::string db = cluster->freshDatabase();
  const std::string server = cluster->conninfo(db, "teacher");
  testsupport::TempFolder folder("examcommands");
  // Windows line ends and trailing blanks on purpose: the stored body below has neither, nor a
  // newline at its end. With no --title given, the title is the file's name without its extension.
  const std::string file = folder.write("Week 2.txt", "the cat sat\r\non the mat  \n");
  const Ran set = run({"--exam-set", file, "--server", server, "--class", "4b", "--minutes", "2",
                       "--closes", "2099-01-01T00:00Z"});
  ASSERT_EQ(set.status, 0) << set.err;
  // The command prints the new exam's number and a newline, nothing else, so scripts can use it.
  // Were the output empty, size() - 1 would wrap to the largest value, id would be "" and the next
  // check would fail rather than crash.
  const std::string id = set.out.substr(0, set.out.size() - 1);
  ASSERT_EQ(set.out, id + "\n");
  EXPECT_EQ(cluster
                ->admin(db,
                        "SELECT title || '|' || body || '|' || minutes || '|' ||"
                        " (closes = '2099-01-01T00:00Z') FROM morvane.exams WHERE id = " +
                            id)
                .text(0, 0),
            "Week 2|the cat sat\non the mat|2|true");

  const Ran list = run({"--exam-list", "--server", server, "--class", "4b"});
  EXPECT_EQ(list.status, 0) << list.err;
  // The 6 are a tab, "open" and a tab. The exam is open at once because no --opens was given.
  EXPECT_EQ(list.out.substr(0, id.size() + 6), id + "\topen\t") << list.out;
  EXPECT_NE(list.out.find("\t2099-01-01 "), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("\t2 min\t0 results\tWeek 2\n"), std::string::npos) << list.out;

  // One learner with a result and one who only practised in the class, so the export has a header
  // and two rows.
  ASSERT_TRUE(handIn(*cluster, db, "alice", std::stoll(id), 41.5));
  addLine(*cluster, db, "bob", "4b", 2);
  const Ran csv = run({"--export", "csv", "--exam", id, "--server", server});
  ASSERT_EQ(csv.status, 0) << csv.err;
  std::vector<std::string> rows;
  std::istringstream in(csv.out);
  for (std::string line; std::getline(in, line);) rows.push_back(line);
  ASSERT_EQ(rows.size(), 3u) << csv.out;
  EXPECT_EQ(rows[0],
            "exam,class,title,learner,taken,uuid,when,seconds,net_wpm,raw_wpm,accuracy,"
            "consistency,correct,incorrect,extra,missed,received,late,expected,typed,ms");
  // rfind with position 0 matches only at the start of the text, so this is a "begins with" check.
  EXPECT_EQ(rows[1].rfind(id + ",4b,Week 2,alice,true,", 0), 0u) << rows[1];
  // Speeds have two decimals, and the counts follow in the header's order: correct, incorrect,
  // extra, missed. The expected and typed characters are written as plain text, the times as
  // numbers parted by blanks.
  EXPECT_NE(rows[1].find(",41.50,41.50,95.00,80.00,200,3,1,2,"), std::string::npos) << rows[1];
  EXPECT_NE(rows[1].find(",false,thaa"), std::string::npos) << rows[1];
  EXPECT_NE(rows[1].find(",tgaa"), std::string::npos) << rows[1];
  EXPECT_NE(rows[1].find(",0 180 100 "), std::string::npos) << rows[1];
  // A learner without a result keeps all 21 columns: five are filled, up to taken, and the other
  // 16 are empty, so each row splits the same way.
  EXPECT_EQ(rows[2], id + ",4b,Week 2,bob,false,,,,,,,,,,,,,,,,");
  const Ran json = run({"--export", "json", "--exam", id, "--server", server});
  ASSERT_EQ(json.status, 0) << json.err;
  // The beginning looked for is 38 characters and the number's digits, well inside the 64 kept.
  EXPECT_EQ(
      json.out.substr(0, 64).find("{\"exam\":" + id + ",\"class\":\"4b\",\"title\":\"Week 2\""), 0u)
      << json.out;
  EXPECT_NE(json.out.find("\"net_wpm\":41.50"), std::string::npos) << json.out;
  // Where the CSV leaves a field empty, the JSON has null.
  EXPECT_NE(json.out.find("\"learner\":\"bob\",\"taken\":false,\"uuid\":null"), std::string::npos)
      << json.out;

  const Ran close = run({"--exam-close", id, "--server", server});
  EXPECT_EQ(close.status, 0) << close.err;
  EXPECT_EQ(close.out.rfind("morvane: exam " + id + " is closed (", 0), 0u) << close.out;
  // An unknown exam ends both commands with status 1, so an export never passes for one of an exam
  // without learners.
  EXPECT_EQ(run({"--exam-close", "999999", "--server", server}).status, 1);
  EXPECT_EQ(run({"--export", "csv", "--exam", "999999", "--server", server}).status, 1);
}

// Refused before the server is reached (status 2, the line or option
// named), or a file or server that can not be read (status 1).
TEST(ExamCommands, BadExamFilesAndTimesAreRefused) {
  PgCluster* cluster = PgCluster::get();
  ASSERT_NE(cluster, nullptr);
  const std::string db = cluster->freshDatabase();
  const std::string server = cluster->conninfo(db, "teacher");
  testsupport::TempFolder folder("examrefusals");
  // The exam file's content, the options added to the usual ones, the status, and how standard
  // error must begin.
  struct Case {
    std::string content;
    std::vector<std::string> more;
    int status;
    std::string says;
  };
  // The path is fixed before the file is written, as the expected messages name it; each case then
  // writes its own content there.
  const std::string file = folder.file("e.txt");
  // 79 characters are one more than the 78 allowed. The pound sign's literal is split before the
  // 5, because a hex escape takes every hex digit that follows and would swallow it. Without
  // --closes an exam closes 7 days after it opens, so an old --opens alone puts the close in the
  // past.
  const std::vector<Case> cases = {
      {"ab\n" + std::string(79, 'x'), {}, 2, "morvane: " + file + " line 2 is longer than 78"},
      // The pound sign is on the UK keyboard, not on the US one.
      {"costs \xc2\xa3"
       "5",
       {"--layout", "us.key"},
       2,
       "morvane: " + file + " line 1 holds '\xc2\xa3' (U+00A3), which the layout us.key can"},
      {"ab", {"--closes", "2001-01-01T00:00Z"}, 2, "morvane: --closes 2001-01-01T00:00Z is past"},
      {"ab",
       {"--opens", "2001-01-01T00:00Z"},
       2,
       "morvane: the exam would close 7 days after --opens 2001-01-01T00:00Z, which is past"},
      {"ab", {"--layout", "none.key"}, 1, "morvane: Error: none.key can not open keyboard"},
  };
  for (const Case& c : cases) {
    folder.write("e.txt", c.content);
    std::vector<std::string> args = {"--exam-set", file, "--server",  server,
                                     "--class",    "4b", "--minutes", "2"};
    args.insert(args.end(), c.more.begin(), c.more.end());
    const Ran r = run(args);
    EXPECT_EQ(r.status, c.status) << c.says;
    // Only the beginning is compared, so the wording after it may change freely.
    EXPECT_EQ(r.err.substr(0, c.says.size()), c.says);
    // No number on standard output: a script that reads it can not take a refusal for a set exam.
    EXPECT_EQ(r.out, "");
  }
  // The pound sign is typed on the UK keyboard, the default.
  folder.write("e.txt",
               "costs \xc2\xa3"
               "5");
  // The same text without --layout is accepted, and this is the one exam the count at the end
  // finds.
  const Ran uk = run({"--exam-set", file, "--server", server, "--class", "4b", "--minutes", "2"});
  EXPECT_EQ(uk.status, 0) << uk.err;
  // A title made of a file's name that can be none.
  const std::string bad = folder.write(std::string(70, 'n') + ".txt", "ab");
  const Ran named = run({"--exam-set", bad, "--server", server, "--class", "4b", "--minutes", "2"});
  // The text "ab" is fine, so the 70 letters taken as the title are what is refused, before the
  // server is asked.
  EXPECT_EQ(named.status, 2);
  EXPECT_NE(named.err.find("give one with --title"), std::string::npos) << named.err;
  // A server not there, and a learner's role, which sets nothing.
  const Ran away = run({"--exam-set", file, "--server", "host=/nonexistent-morvane dbname=x",
                        "--class", "4b", "--minutes", "2"});
  // libpq takes a host that begins with a slash as the folder of a Unix socket, so the connection
  // fails at once with no name looked up. The exam file is still the accepted one, so the status
  // comes from the server alone.
  EXPECT_EQ(away.status, 1);
  EXPECT_EQ(away.err.rfind("morvane: can not reach the class server", 0), 0u) << away.err;
  const Ran learner = run({"--exam-set", file, "--server", cluster->conninfo(db, "alice"),
                           "--class", "4b", "--minutes", "2"});
  EXPECT_EQ(learner.status, 1);
  // Of all the runs above, only the accepted one left a row.
  EXPECT_EQ(cluster->admin(db, "SELECT count(*) FROM morvane.exams").integer(0, 0), 1);
}

TEST(ExamReportCommand, ShowsTheResultsFromTheServerAndLeavesOnAKey) {
  PgCluster* cluster = PgCluster::get();
  ASSERT_NE(cluster, nullptr);
  const std::string db = cluster->freshDatabase();
  stats::PgConnection teacher;
  ASSERT_TRUE(teacher.connect(cluster->conninfo(db, "teacher")));
  const stats::ExamSet set = stats::setExam(teacher, weekOne(now() - 600, now() + 3600));
  ASSERT_TRUE(set.ok) << set.error;
  ASSERT_TRUE(handIn(*cluster, db, "alice", set.id, 41.25));
  ScriptedConsole console;
  std::vector<std::string> seen;
  // The rows are copied while the report is on the screen, before the key that leaves it. Screen
  // rows count from 1, so seen[0] is row 1.
  console.script().action([&] {
    for (int y = 1; y <= 4; ++y) seen.push_back(testsupport::row(y));
  });
  console.script().key('q');
  // The server lets the teacher in without a password, as the last call here shows; this one is
  // added only to check that the line naming the server leaves it out.
  const ProgramResult r =
      runExamReport(cluster->conninfo(db, "teacher") + " password=sesame", set.id);
  EXPECT_EQ(r.status, 0) << r.message;
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0], " Exam report   Exam " + std::to_string(set.id) + ": Week 1, class 4b, 2 min");
  // Nobody has practised in this class, so no learner counts as not having taken it.
  EXPECT_NE(seen[1].find("(open), 1 taken, 0 not"), std::string::npos) << seen[1];
  EXPECT_EQ(seen[1].find("sesame"), std::string::npos) << seen[1];
  // 41.25 lies exactly between two tenths and is shown as 41.2. The 46 characters end with the
  // count of correct ones.
  EXPECT_EQ(seen[3].substr(0, 46), " alice            41.2  41.2    95    80   200");
  // The script has no key left, so with no such exam the call must return without waiting for one.
  const ProgramResult missing = runExamReport(cluster->conninfo(db, "teacher"), 999999);
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.message.rfind("morvane: the class server has no exam 999999", 0), 0u)
      << missing.message;
}

}  // namespace
