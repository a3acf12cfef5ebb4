#include "classroom/examoutbox.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "stats/schema.h"
#include "stats/sql.h"
#include "stats/store.h"

namespace stats {

namespace {

constexpr const char* kMine = " sent = 0 AND refused IS NULL AND learner = ?1 AND server = ?2";

// A real as the server reads it; the server's limits refuse what no test
// gives (not a number, an infinity), and the result is set aside.
std::string realText(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

// The server's columns are 32-bit integers.
std::string int32Text(int64_t n) {
  return std::to_string(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
}

}  // namespace

void ExamResultOutbox::Closer::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

ExamResultOutbox::ExamResultOutbox(std::string databasePath, std::string learner,
                                   std::string server)
    : path_(std::move(databasePath)), learner_(std::move(learner)), server_(std::move(server)) {}

ExamResultOutbox::~ExamResultOutbox() = default;

bool ExamResultOutbox::open() {
  if (db_) return true;
  struct stat st {};
  if (::stat(path_.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  sqlite3* raw = nullptr;
  const int rc =
      sqlite3_open_v2(path_.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  std::unique_ptr<sqlite3, Closer> db(raw);
  if (rc != SQLITE_OK) return false;
  sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
  sql::Statement v(db.get(), "PRAGMA user_version");
  if (!v || !v.step() || v.int64(0) < kExamResultsVersion) return false;
  db_ = std::move(db);
  return true;
}

std::vector<OutgoingExamResult> ExamResultOutbox::unsent(size_t limit) {
  std::vector<OutgoingExamResult> out;
  if (limit == 0 || !open()) return out;
  const std::string query =
      std::string(
          "SELECT id, uuid, exam, when_utc, minutes, seconds, net_wpm, raw_wpm, accuracy,"
          " consistency, correct, incorrect, extra, missed, strikes, class FROM exam_results"
          " WHERE") +
      kMine + " ORDER BY id LIMIT ?3";
  sql::Statement s(db_.get(), query.c_str());
  if (!s) return out;
  s.bindAll(learner_, server_, static_cast<int64_t>(limit));
  while (s.step()) {
    OutgoingExamResult o;
    o.localId = s.int64(0);
    o.uuid = s.text(1);
    if (o.uuid.empty()) continue;
    o.exam = s.int64(2);
    TestRecord& t = o.result;
    t.whenUtc = s.int64(3);
    t.kind = {TestKind::Unit::seconds, static_cast<uint32_t>(std::max<int64_t>(0, s.int64(4))) * 60,
              "exam"};
    t.seconds = s.real(5);
    t.netWpm = s.real(6);
    t.rawWpm = s.real(7);
    t.accuracy = s.real(8);
    t.consistency = s.real(9);
    t.correct = static_cast<uint32_t>(std::clamp<int64_t>(s.int64(10), 0, INT32_MAX));
    t.incorrect = static_cast<uint32_t>(std::clamp<int64_t>(s.int64(11), 0, INT32_MAX));
    t.extra = static_cast<uint32_t>(std::clamp<int64_t>(s.int64(12), 0, INT32_MAX));
    t.missed = static_cast<uint32_t>(std::clamp<int64_t>(s.int64(13), 0, INT32_MAX));
    t.strikes = unpackStrikes(s.blob(14));
    t.learner = learner_;
    t.server = server_;
    t.className = s.text(15);
    out.push_back(std::move(o));
  }
  return out;
}

bool ExamResultOutbox::markSent(const std::vector<int64_t>& localIds) {
  if (localIds.empty()) return true;
  if (!open()) return false;
  sql::Transaction transaction(db_.get());
  if (!transaction.began()) return false;
  sql::Statement u(db_.get(), "UPDATE exam_results SET sent = 1 WHERE id = ?");
  if (!u) return false;
  for (const int64_t id : localIds)
    if (!u.bindAll(id).run()) return false;
  return transaction.commit();
}

bool ExamResultOutbox::setAside(int64_t localId, const std::string& reason) {
  if (!open()) return false;
  sql::Statement u(db_.get(), "UPDATE exam_results SET refused = ? WHERE id = ?");
  return u && u.bindAll(reason.empty() ? std::string("refused") : reason, localId).run();
}

uint64_t ExamResultOutbox::unsentCount() {
  if (!open()) return 0;
  const std::string query = std::string("SELECT count(*) FROM exam_results WHERE") + kMine;
  sql::Statement c(db_.get(), query.c_str());
  if (!c || !c.bindAll(learner_, server_).step()) return 0;
  return static_cast<uint64_t>(std::max<int64_t>(0, c.int64(0)));
}

const std::string& examResultsInsert() {
  // The learner is the session's user, the column's default, which the
  // row-level security holds to; the class is the exam's, not sent.
  static const std::string kInsert =
      "INSERT INTO morvane.exam_results(id, exam, when_utc, seconds, net_wpm, raw_wpm, accuracy,"
      " consistency, correct, incorrect, extra, missed, expected, typed, ms)"
      " SELECT u.id, u.exam, u.when_utc, u.seconds, u.net_wpm, u.raw_wpm, u.accuracy,"
      " u.consistency, u.correct, u.incorrect, u.extra, u.missed,"
      " string_to_array(u.expected, ' ')::integer[], string_to_array(u.typed, ' ')::integer[],"
      " string_to_array(u.ms, ' ')::integer[]"
      " FROM unnest($1::uuid[], $2::bigint[], $3::bigint[], $4::float8[], $5::float8[],"
      " $6::float8[], $7::float8[], $8::float8[], $9::integer[], $10::integer[],"
      " $11::integer[], $12::integer[], $13::text[], $14::text[], $15::text[])"
      " AS u(id, exam, when_utc, seconds, net_wpm, raw_wpm, accuracy, consistency, correct,"
      " incorrect, extra, missed, expected, typed, ms)"
      " ON CONFLICT (id) DO NOTHING";
  return kInsert;
}

PgParams examResultsParams(const std::vector<OutgoingExamResult>& results) {
  std::vector<std::vector<std::string>> c(15);
  const auto numbers = [](const std::vector<std::string>& v) {
    std::string out = "{";
    for (const std::string& n : v) out += (out.size() > 1 ? "," : "") + n;
    return out + "}";
  };
  for (const OutgoingExamResult& o : results) {
    const TestRecord& t = o.result;
    c[0].push_back(o.uuid);
    c[1].push_back(std::to_string(o.exam));
    c[2].push_back(std::to_string(t.whenUtc));
    c[3].push_back(realText(t.seconds));
    c[4].push_back(realText(t.netWpm));
    c[5].push_back(realText(t.rawWpm));
    c[6].push_back(realText(t.accuracy));
    c[7].push_back(realText(t.consistency));
    c[8].push_back(int32Text(t.correct));
    c[9].push_back(int32Text(t.incorrect));
    c[10].push_back(int32Text(t.extra));
    c[11].push_back(int32Text(t.missed));
    std::string expected, typed, ms;
    for (const KeyStrike& k : t.strikes) {
      const char* blank = expected.empty() ? "" : " ";
      expected += blank + std::to_string(static_cast<uint32_t>(k.expected));
      typed += blank + std::to_string(static_cast<uint32_t>(k.typed));
      ms += blank + int32Text(k.ms);
    }
    c[12].push_back(std::move(expected));
    c[13].push_back(std::move(typed));
    c[14].push_back(std::move(ms));
  }
  PgParams params = {pgTextArray(c[0])};
  for (size_t i = 1; i < 12; ++i) params.emplace_back(numbers(c[i]));
  for (size_t i = 12; i < 15; ++i) params.emplace_back(pgTextArray(c[i]));
  return params;
}

bool refusesTheResult(const PgResult& result) {
  const std::string state = result.sqlState();
  return state.rfind("22", 0) == 0 || state.rfind("23", 0) == 0 || state.rfind("54", 0) == 0 ||
         state == "P0001";
}

std::string refusalOf(const PgResult& result) {
  if (result.sqlState() == "23505" && result.constraint() == "exam_results_exam_learner_key")
    return "taken";
  if (result.sqlState() == "P0001" && !result.primaryMessage().empty())
    return result.primaryMessage();
  return result.error();
}

}  // namespace stats
