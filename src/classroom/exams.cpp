/*
 * Sets, lists, closes and reports exams by SQL on the class server, with times crossing as whole
 * seconds since the epoch. An exam's text is stored as one body, joined with newlines on the way
 * in and split again for the learner. Each call answers with a struct whose error is filled on
 * failure. The report takes up to three queries in turn: the exam, its results, then the learners
 * without one, who are looked up by the class the first query gave.
 */
#include "classroom/exams.h"

#include <algorithm>
#include <cstdint>

namespace stats {

namespace {

// "floor(extract(epoch FROM e.opens))::bigint": a time as whole seconds.
// Appended piece by piece: GCC 12 at -O3 takes a replace in a copy of a
// literal for overlapping copies (-Wrestrict).
std::string epochOf(const std::string& column) {
  // The floor matters because a bare cast to bigint rounds: a time 0.7 seconds past the full
  // second would come out a second late. The column name becomes part of the SQL text, so callers
  // pass fixed names, not input.
  std::string out = "floor(extract(epoch FROM ";
  out += column;
  out += "))::bigint";
  return out;
}

// Newlines go between lines and not after the last, so split() gives the same lines back: "ab" and
// "cd" become "ab\ncd". A line must not hold a newline itself, or it would come back as two.
std::string joined(const std::vector<std::string>& lines) {
  std::string body;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) body += '\n';
    body += lines[i];
  }
  return body;
}

// Gives one line more than there are newlines: an empty body is one empty line, and "ab\n" is "ab"
// and an empty line.
std::vector<std::string> split(const std::string& body) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (;;) {
    const size_t end = body.find('\n', at);
    // For the last line end is npos, which substr takes as "to the end of the text".
    lines.push_back(body.substr(at, end == std::string::npos ? end : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

int32_t toInt(long long v) { return static_cast<int32_t>(v); }
// A negative count becomes 0 instead of wrapping to a huge unsigned number.
uint32_t toCount(long long v) { return v < 0 ? 0 : static_cast<uint32_t>(v); }

// The learners of the class who practised since `since` and have no result
// of the exam. The learners are walked along the lines' (learner, class,
// time) index, one short probe each, so the cost follows the learners on the
// server, not their lines.
constexpr const char* kAbsent = R"sql(
WITH RECURSIVE learners(learner) AS (
  (SELECT learner FROM morvane.lines ORDER BY learner LIMIT 1)
  UNION ALL
  SELECT (SELECT l.learner FROM morvane.lines l WHERE l.learner > s.learner
          ORDER BY l.learner LIMIT 1)
  FROM learners s WHERE s.learner IS NOT NULL
)
SELECT s.learner FROM learners s
WHERE s.learner IS NOT NULL
  AND EXISTS (SELECT FROM morvane.lines l
              WHERE l.learner = s.learner AND l.class = $1 AND l.when_utc >= $2)
  AND NOT EXISTS (SELECT FROM morvane.exam_results r WHERE r.exam = $3 AND r.learner = s.learner)
ORDER BY s.learner
)sql";

}  // namespace

ExamSet setExam(PgConnection& connection, const NewExam& exam) {
  ExamSet set;
  PgResult r = connection.exec(
      "INSERT INTO morvane.exams(class, title, minutes, body, opens, closes)"
      " VALUES($1, $2, $3, $4, to_timestamp($5), to_timestamp($6)) RETURNING id",
      {exam.className, exam.title, std::to_string(exam.minutes), joined(exam.lines),
       std::to_string(exam.opensUtc), std::to_string(exam.closesUtc)});
  // The insert has to give back exactly one row, the new exam's id. The result's own error is
  // preferred, and the connection's is used when that is empty.
  if (!r.ok() || r.rows() != 1) {
    set.error = r.error().empty() ? connection.error() : r.error();
    return set;
  }
  set.id = r.integer(0, 0);
  set.ok = true;
  return set;
}

ExamList listExams(PgConnection& connection, const std::string& className) {
  ExamList list;
  PgResult r =
      connection.exec("SELECT e.id, e.class, e.title, e.teacher, e.minutes, " + epochOf("e.opens") +
                          ", " + epochOf("e.closes") +
                          ", (SELECT count(*) FROM morvane.exam_results r WHERE r.exam = e.id)"
                          " FROM morvane.exams e WHERE e.class = $1 ORDER BY e.opens, e.id",
                      {className});
  // A class without exams is no failure: it gives ok with an empty list.
  if (!r.ok()) {
    list.error = connection.error();
    return list;
  }
  for (int i = 0; i < r.rows(); ++i) {
    Exam e;
    e.id = r.integer(i, 0);
    e.className = r.text(i, 1);
    e.title = r.text(i, 2);
    e.teacher = r.text(i, 3);
    e.minutes = toInt(r.integer(i, 4));
    e.opensUtc = r.integer(i, 5);
    e.closesUtc = r.integer(i, 6);
    e.results = r.integer(i, 7);
    list.exams.push_back(std::move(e));
  }
  list.ok = true;
  return list;
}

ExamClose closeExam(PgConnection& connection, int64_t id) {
  ExamClose close;
  // The update touches only an exam whose close is still ahead, and least() moves times back but
  // never forward. Closed at 10:30, an exam set for 10:00 to 11:00 keeps its opening and ends at
  // 10:30; one set for 14:00 to 15:00 gets a window of one microsecond that ends at 10:30.
  const std::string number = std::to_string(id);
  // An exam that has not opened is given a window wholly past, so it never
  // opens; the window may not be empty.
  PgResult r = connection.exec(
      "UPDATE morvane.exams SET opens = least(opens, now() - interval '1 microsecond'),"
      " closes = least(closes, now()) WHERE id = $1 AND closes > now() RETURNING " +
          epochOf("closes"),
      {number});
  if (!r.ok()) {
    close.error = connection.error();
    return close;
  }
  if (r.rows() == 1) {
    close.outcome = ExamClose::Outcome::closed;
    close.closesUtc = r.integer(0, 0);
    return close;
  }
  // No row was changed, so the exam had either closed already or is not there to be read. This
  // second query tells the two apart and fetches the earlier closing time.
  PgResult was = connection.exec(
      "SELECT " + epochOf("closes") + " FROM morvane.exams WHERE id = $1", {number});
  if (!was.ok()) {
    close.error = connection.error();
    return close;
  }
  if (was.rows() == 0) {
    close.outcome = ExamClose::Outcome::noSuchExam;
    return close;
  }
  close.outcome = ExamClose::Outcome::alreadyClosed;
  close.closesUtc = was.integer(0, 0);
  return close;
}

// The text is built once and lives as long as the program, so the reference stays good while a
// caller waits for the answer. openExamsOf() reads the columns by position, in the order selected
// here. Both ends of the window count as open.
const std::string& openExamsQuery() {
  static const std::string kQuery =
      "SELECT e.id, e.title, e.minutes, e.body, " + epochOf("e.closes") +
      " FROM morvane.exams e"
      " WHERE e.class = $1 AND now() BETWEEN e.opens AND e.closes"
      " AND NOT EXISTS (SELECT 1 FROM morvane.exam_results r"
      "                 WHERE r.exam = e.id AND r.learner = session_user)"
      " ORDER BY e.opens, e.id";
  return kQuery;
}

OpenExams readOpenExams(PgConnection& connection, const std::string& className) {
  PgResult r = connection.exec(openExamsQuery(), {className});
  // Checked here as well as in openExamsOf(), because here the connection is at hand to give its
  // error; the other has only the result.
  if (!r.ok()) {
    OpenExams open;
    open.error = connection.error();
    return open;
  }
  return openExamsOf(r);
}

OpenExams openExamsOf(const PgResult& r) {
  OpenExams open;
  if (!r.ok()) {
    open.error = r.error();
    return open;
  }
  for (int i = 0; i < r.rows(); ++i) {
    OpenExam e;
    e.id = r.integer(i, 0);
    e.title = r.text(i, 1);
    e.minutes = toInt(r.integer(i, 2));
    e.lines = split(r.text(i, 3));
    e.closesUtc = r.integer(i, 4);
    open.exams.push_back(std::move(e));
  }
  open.ok = true;
  return open;
}

ExamReport readExamReport(PgConnection& connection, int64_t id, int64_t nowUtc, bool withStrikes) {
  ExamReport report;
  const std::string number = std::to_string(id);
  // Drops the rows gathered so far, so a failure in the last query does not leave a list that
  // lacks the absent learners. The exam's details and found stay as they were read.
  const auto failed = [&] {
    report.error = connection.error();
    report.rows.clear();
    return report;
  };
  PgResult e =
      connection.exec("SELECT e.class, e.title, e.teacher, e.minutes, " + epochOf("e.opens") +
                          ", " + epochOf("e.closes") + " FROM morvane.exams e WHERE e.id = $1",
                      {number});
  if (!e.ok()) return failed();
  report.exam.id = id;
  if (e.rows() == 1) {
    report.found = true;
    report.exam.className = e.text(0, 0);
    report.exam.title = e.text(0, 1);
    report.exam.teacher = e.text(0, 2);
    report.exam.minutes = toInt(e.integer(0, 3));
    report.exam.opensUtc = e.integer(0, 4);
    report.exam.closesUtc = e.integer(0, 5);
  } else {
    // An exam the role can not find is an answer, not an error: ok is true and found stays false.
    report.ok = true;
    return report;
  }
  // The strike columns go last, so columns 0 to 13 keep their numbers with or without them; the
  // three arrays are then 14, 15 and 16.
  const std::string strikes = withStrikes ? ", expected, typed, ms" : "";
  PgResult r = connection.exec(
      "SELECT learner, id, when_utc, seconds, net_wpm, raw_wpm, accuracy, consistency, correct,"
      " incorrect, extra, missed, " +
          epochOf("received") + ", late" + strikes +
          " FROM morvane.exam_results WHERE exam = $1 ORDER BY net_wpm DESC, learner",
      {number});
  if (!r.ok()) return failed();
  report.rows.reserve(static_cast<size_t>(r.rows()));
  for (int i = 0; i < r.rows(); ++i) {
    ExamReportRow row;
    row.learner = r.text(i, 0);
    row.taken = true;
    row.id = r.text(i, 1);
    TestRecord& t = row.result;
    // The kind is rebuilt from the exam's length, as the results query does not select it: 45
    // minutes give 2700 seconds.
    t.kind = {TestKind::Unit::seconds, static_cast<uint32_t>(report.exam.minutes * 60), "exam"};
    t.whenUtc = r.integer(i, 2);
    t.seconds = r.real(i, 3);
    t.netWpm = r.real(i, 4);
    t.rawWpm = r.real(i, 5);
    t.accuracy = r.real(i, 6);
    t.consistency = r.real(i, 7);
    t.correct = toCount(r.integer(i, 8));
    t.incorrect = toCount(r.integer(i, 9));
    t.extra = toCount(r.integer(i, 10));
    t.missed = toCount(r.integer(i, 11));
    row.receivedUtc = r.integer(i, 12);
    // PostgreSQL writes a boolean as "t" or "f" in text form.
    row.late = r.text(i, 13) == "t";
    if (withStrikes) {
      // The server keeps the three arrays of a result equally long.
      std::vector<std::vector<long long>> fields;
      // The shortest of the three arrays sets the number of strikes, so the reads below stay
      // inside each of them.
      size_t count = SIZE_MAX;
      for (int k = 0; k < 3; ++k) {
        fields.push_back(pgParseNumberArray(r.text(i, 14 + k)));
        count = std::min(count, fields.back().size());
      }
      t.strikes.resize(count);
      for (size_t s = 0; s < count; ++s) {
        t.strikes[s].expected = static_cast<char32_t>(fields[0][s]);
        t.strikes[s].typed = static_cast<char32_t>(fields[1][s]);
        t.strikes[s].ms = static_cast<uint32_t>(fields[2][s]);
      }
    }
    report.rows.push_back(std::move(row));
  }
  // These rows go after the results, already sorted by learner. Only the name is filled in, and
  // taken stays false, which marks the learner as absent. The cut-off is 28 * 86400 = 2419200
  // seconds before nowUtc.
  PgResult absent = connection.exec(
      kAbsent,
      {report.exam.className, std::to_string(nowUtc - kExamAbsentDays * 24 * 60 * 60), number});
  if (!absent.ok()) return failed();
  for (int i = 0; i < absent.rows(); ++i) {
    ExamReportRow row;
    row.learner = absent.text(i, 0);
    report.rows.push_back(std::move(row));
  }
  report.ok = true;
  return report;
}

}  // namespace stats
