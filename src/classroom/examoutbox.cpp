/*
 * Takes waiting exam results out of the local SQLite database and shapes them for the sender.
 * unsent() reads rows into records, and the kind turns each record into values for the server's
 * table, while marking and setting aside go through the outbox to its OwnedRows. The kind holds
 * only a reference to the outbox, so the outbox has to outlive it.
 */
#include "classroom/examoutbox.h"

#include <sqlite3.h>

#include <algorithm>

#include "stats/schema.h"
#include "stats/sql.h"

namespace stats {

namespace {

class ExamResultsKind : public SendKind {
 public:
  explicit ExamResultsKind(LocalExamOutbox& outbox) : outbox_(outbox) {
    // The learner is the session's user, the column's default, which the
    // row-level security holds to; the class is the exam's.
    columns_ = {{"exam", "bigint", ServerColumn::As::number}};
    // The columns stand in the order in which unsentRows() fills its values: exam, test figures,
    // strikes. Changing one order without the other puts values under the wrong columns.
    outgoing::addTestFigureColumns(columns_);
    outgoing::addStrikeColumns(columns_);
  }
  const char* one() const override { return "exam result"; }
  const char* many() const override { return "exam results"; }
  const char* table() const override { return "morvane.exam_results"; }
  const std::vector<ServerColumn>& columns() const override { return columns_; }
  WaitingRows& rows() override { return outbox_; }
  std::vector<OutgoingRow> unsentRows(size_t limit) override {
    std::vector<OutgoingRow> rows;
    for (const OutgoingExamResult& o : outbox_.unsent(limit)) {
      OutgoingRow& row = rows.emplace_back();
      row.localId = o.localId;
      row.uuid = o.uuid;
      row.values = {std::to_string(o.exam)};
      outgoing::addTestFigures(row.values, o.result);
      outgoing::addStrikes(row.values, o.result.strikes);
    }
    return rows;
  }
  std::string refusal(const PgResult& result) const override { return refusalOf(result); }

 private:
  LocalExamOutbox& outbox_;
  std::vector<ServerColumn> columns_;
};

// Holds a stored number to 0..INT32_MAX before narrowing it: -3 gives 0 and 5000000000 gives
// 2147483647, where a plain cast would wrap.
uint32_t count(int64_t n) { return static_cast<uint32_t>(std::clamp<int64_t>(n, 0, INT32_MAX)); }

}  // namespace

LocalExamOutbox::LocalExamOutbox(std::string databasePath, std::string learner, std::string server)
    : rows_(std::move(databasePath), "exam_results", kExamResultsVersion, std::move(learner),
            std::move(server)) {}

std::vector<OutgoingExamResult> LocalExamOutbox::unsent(size_t limit) {
  std::vector<OutgoingExamResult> out;
  sqlite3* db = rows_.open();
  // A database that can not be opened reads as nothing waiting, and so does a query that can not
  // be prepared.
  if (limit == 0 || db == nullptr) return out;
  const std::string query = std::string(
                                "SELECT id, uuid, exam, when_utc, minutes, seconds, net_wpm,"
                                " raw_wpm, accuracy, consistency, correct, incorrect, extra,"
                                " missed, strikes, class FROM exam_results WHERE") +
                            OwnedRows::kMine + " ORDER BY id LIMIT ?3";
  sql::Statement s(db, query.c_str());
  if (!s) return out;
  // Bound in the order of the parameters' numbers: the limit is ?3, so learner and server go
  // before it.
  s.bindAll(rows_.learner(), rows_.server(), static_cast<int64_t>(limit));
  while (s.step()) {
    OutgoingExamResult o;
    o.localId = s.int64(0);
    o.uuid = s.text(1);
    // A row without a UUID is left out: the server knows a result sent again by its UUID.
    if (o.uuid.empty()) continue;
    o.exam = s.int64(2);
    TestRecord& t = o.result;
    t.whenUtc = s.int64(3);
    // The exam's length is stored in minutes but the kind counts seconds: 10 becomes 600.
    t.kind = {TestKind::Unit::seconds, count(s.int64(4)) * 60, "exam"};
    t.seconds = s.real(5);
    t.netWpm = s.real(6);
    t.rawWpm = s.real(7);
    t.accuracy = s.real(8);
    t.consistency = s.real(9);
    t.correct = count(s.int64(10));
    t.incorrect = count(s.int64(11));
    t.extra = count(s.int64(12));
    t.missed = count(s.int64(13));
    t.strikes = unpackStrikes(s.blob(14));
    t.learner = rows_.learner();
    t.server = rows_.server();
    t.className = s.text(15);
    out.push_back(std::move(o));
  }
  return out;
}

std::unique_ptr<SendKind> examResultsKind(LocalExamOutbox& results) {
  return std::make_unique<ExamResultsKind>(results);
}

std::string refusalOf(const PgResult& result) {
  // 23505 is PostgreSQL's code for a broken unique constraint. The constraint's name is compared
  // too, since only this one is reported as "taken"; a clash on another keeps the server's
  // message.
  if (result.sqlState() == "23505" && result.constraint() == "exam_results_exam_learner_key")
    return "taken";
  // The server's own words, without "ERROR:": "late", or the limit broken.
  if (!result.primaryMessage().empty()) return result.primaryMessage();
  return result.error();
}

}  // namespace stats
