#pragma once
// Exams on the class server: a teacher sets a class a text to type for a
// number of minutes between two times, each learner hands in one result.
// Row-level security decides what a role reads: a teacher every exam and
// result, a learner an exam only while it is open and only their own
// result. Every call waits on the server: the tutor makes them on a thread
// of their own, never on the key path.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "classroom/pgclient.h"
#include "stats/speedtests.h"

namespace stats {

inline constexpr int kExamLeastMinutes = 1;
inline constexpr int kExamMostMinutes = 60;
inline constexpr size_t kExamTitleLimit = 60;  // characters
inline constexpr size_t kExamLineLimit = 78;   // characters a line, as a sample's
// The most characters an exam's text holds: 60 minutes at 300 words a minute.
inline constexpr size_t kExamTextLimit = 90000;
// After an exam closes, a result started before the close is still taken,
// marked late, for the exam's length and this much more.
inline constexpr int kExamGraceMinutes = 5;
// Learners who practised in the class this many days before the report
// and have no result are listed as not having taken the exam.
inline constexpr int64_t kExamAbsentDays = 28;

struct NewExam {
  std::string className, title;
  int minutes = 0;
  std::vector<std::string> lines;  // UTF-8, each within kExamLineLimit characters
  int64_t opensUtc = 0, closesUtc = 0;
};

// An exam as a teacher lists it.
struct Exam {
  int64_t id = 0;
  std::string className, title, teacher;
  int minutes = 0;
  int64_t opensUtc = 0, closesUtc = 0;
  int64_t results = 0;  // results handed in, as far as the role may read them
};

struct ExamSet {
  bool ok = false;
  int64_t id = 0;
  std::string error;
};
// Stores a new exam, set by the connection's role. The server refuses what
// breaks its limits (error then holds its words).
ExamSet setExam(PgConnection& connection, const NewExam& exam);

struct ExamList {
  bool ok = false;
  std::string error;
  std::vector<Exam> exams;  // by opening time, then number
};
// The exams of a class the role may read.
ExamList listExams(PgConnection& connection, const std::string& className);

struct ExamClose {
  enum class Outcome { closed, alreadyClosed, noSuchExam, failed } outcome = Outcome::failed;
  int64_t closesUtc = 0;  // when it closed (now, or the time it had already closed)
  std::string error;
};
// Closes an exam now (one that has not opened yet never opens). Results
// started before now are still taken in the grace, as late.
ExamClose closeExam(PgConnection& connection, int64_t id);

// An exam open to the learner and not taken by them yet.
struct OpenExam {
  int64_t id = 0;
  std::string title;
  int minutes = 0;
  std::vector<std::string> lines;
  int64_t closesUtc = 0;
};
struct OpenExams {
  bool ok = false;
  std::string error;
  std::vector<OpenExam> exams;  // by opening time
};
// The exams of the class open now that the connection's learner has no
// result of: what the tutor offers with X at the menu.
OpenExams readOpenExams(PgConnection& connection, const std::string& className);
// The same in two halves, for a caller that sends the query and reads its
// answer without blocking (the tutor, whose run may end first): the query,
// its one parameter the class; and the exams of its answer.
const std::string& openExamsQuery();
OpenExams openExamsOf(const PgResult& answer);

// One learner of an exam's report: their result, or none (taken false).
struct ExamReportRow {
  std::string learner;
  bool taken = false;
  std::string id;  // the result's UUID
  TestRecord result;
  int64_t receivedUtc = 0;
  bool late = false;
};
struct ExamReport {
  bool ok = false;
  bool found = false;  // false when the role reads no exam of that number
  std::string error;
  Exam exam;
  // The results by net speed, fastest first (then by learner); then the
  // learners with lines in the exam's class in the kExamAbsentDays before
  // nowUtc who have no result, by name.
  std::vector<ExamReportRow> rows;
};
// withStrikes: also each result's strikes (the export), which the screen
// does without.
ExamReport readExamReport(PgConnection& connection, int64_t id, int64_t nowUtc,
                          bool withStrikes = false);

}  // namespace stats
