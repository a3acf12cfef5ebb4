// The results of exams, kept here first and sent to the class server, which
// takes one a learner and exam.

#include <sqlite3.h>

#include <algorithm>

#include "stats/failures.h"
#include "stats/schema.h"
#include "stats/store.h"

namespace stats {

// Stores one result in a transaction and returns its row id, or 0 when anything fails; the id is
// handed out only after the commit has succeeded.
int64_t Store::recordExamResult(const ExamOf& exam, const TestRecord& test) noexcept {
  if (access_ != Access::write || failed()) return 0;
  try {
    lineCame_ = true;
    if (!open()) return 0;
    sql::Transaction transaction(db_.get());
    if (!transaction.began()) {
      failWithDatabase(failures::kCannotUse);
      return 0;
    }
    Statement s = prepare(
        "INSERT INTO exam_results(exam, title, minutes, learner, server, class, when_utc, seconds,"
        " net_wpm, raw_wpm, accuracy, consistency, correct, incorrect, extra, missed, strikes)"
        " VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    if (!s) return 0;
    // Only the first kMaxExamStrikes strikes are stored, which bounds the size of the blob; a
    // longer test loses its later ones.
    const std::vector<KeyStrike> kept(
        test.strikes.begin(), test.strikes.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                         test.strikes.size(), kMaxExamStrikes)));
    // Fills places 1 to 16 in the order of the column list; the strikes follow as the 17th. A new
    // column has to change all three.
    s.bindAll(exam.exam, exam.title, exam.minutes, test.learner, test.server, test.className,
              test.whenUtc, test.seconds, test.netWpm, test.rawWpm, test.accuracy, test.consistency,
              test.correct, test.incorrect, test.extra, test.missed);
    s.bindBlob(17, packStrikes(kept));
    if (!s.run()) {
      failWithDatabase(failures::kCannotUse);
      return 0;
    }
    // Read straight after the insert, since a further insert on this connection would change it.
    const int64_t id = sqlite3_last_insert_rowid(db_.get());
    if (!transaction.commit()) {
      failWithDatabase(failures::kCannotUse);
      return 0;
    }
    return id;
  } catch (...) {
    // The method is noexcept: an exception leaving it would end the program, so each becomes a
    // failure of the store.
    fail("out of memory");
    return 0;
  }
}

// A database that can not be read and an unknown id look alike to the caller: found stays false.
ExamResultState Store::examResultState(int64_t localId) const {
  ExamResultState state;
  if (!openToRead() || !examsKept_) return state;
  Statement s = prepare("SELECT sent, refused FROM exam_results WHERE id = ?");
  if (!s || !s.bindAll(localId).step()) return state;
  state.found = true;
  state.sent = s.int64(0) != 0;
  state.refused = s.text(1);
  return state;
}

std::vector<ExamResultRow> Store::examResults(size_t count) const {
  std::vector<ExamResultRow> rows;
  if (!openToRead() || !examsKept_) return rows;
  // The newest come first; among results of the same second, the higher id does.
  Statement s = prepare(
      "SELECT title, when_utc, net_wpm, accuracy, sent, refused FROM exam_results"
      " ORDER BY when_utc DESC, id DESC LIMIT ?");
  if (!s) return rows;
  // A count too large for the signed type turns negative, which SQLite takes as no limit.
  s.bindAll(static_cast<int64_t>(count));
  while (s.step()) {
    ExamResultRow r;
    r.title = s.text(0);
    r.whenUtc = s.int64(1);
    r.netWpm = s.real(2);
    r.accuracy = s.real(3);
    r.state.found = true;
    r.state.sent = s.int64(4) != 0;
    r.state.refused = s.text(5);
    rows.push_back(std::move(r));
  }
  return rows;
}

// Gives each exam once, in ascending order, however many results it has; those unsent or refused
// count too.
std::vector<int64_t> Store::examsTaken(const std::string& learner,
                                       const std::string& server) const {
  std::vector<int64_t> exams;
  if (!openToRead() || !examsKept_) return exams;
  Statement s =
      prepare("SELECT DISTINCT exam FROM exam_results WHERE learner = ? AND server = ? ORDER BY 1");
  if (!s) return exams;
  s.bindAll(learner, server);
  while (s.step()) exams.push_back(s.int64(0));
  return exams;
}

}  // namespace stats
