#include "classroom/outbox.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include "stats/schema.h"
#include "stats/store.h"

namespace stats {

namespace {

struct Finalizer {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalizer>;

Statement prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
    sqlite3_finalize(s);
    return Statement();
  }
  return Statement(s);
}

std::string textOf(const unsigned char* text) {
  return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

LineEnd endOf(const unsigned char* text) {
  const std::string s = textOf(text);
  if (s == "escaped") return LineEnd::escaped;
  if (s == "skipped") return LineEnd::skipped;
  return LineEnd::done;
}

uint32_t counted(sqlite3_stmt* s, int column) {
  const sqlite3_int64 n = sqlite3_column_int64(s, column);
  return n < 0 ? 0 : n > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(n);
}

// The lines this outbox may send: its learner's for its server, and those
// stored before lines kept an owner. Set-aside lines wait no more.
constexpr const char* kMine =
    " sent = 0 AND refused IS NULL AND ((learner = ?1 AND server = ?2) OR learner IS NULL)";
constexpr const char* kMineOld = " sent = 0";

}  // namespace

void LocalOutbox::Closer::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

LocalOutbox::LocalOutbox(std::string databasePath, std::string learner, std::string server)
    : path_(std::move(databasePath)), learner_(std::move(learner)), server_(std::move(server)) {}

LocalOutbox::~LocalOutbox() = default;

bool LocalOutbox::open() {
  if (db_) return true;
  struct stat st {};
  if (::stat(path_.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  sqlite3* raw = nullptr;
  const int rc =
      sqlite3_open_v2(path_.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  std::unique_ptr<sqlite3, Closer> db(raw);
  if (rc != SQLITE_OK) return false;
  sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
  // Until the store has upgraded the database there are no ids to send by;
  // it is looked at again next time.
  Statement v = prepare(db.get(), "PRAGMA user_version");
  if (!v || sqlite3_step(v.get()) != SQLITE_ROW) return false;
  const int version = sqlite3_column_int(v.get(), 0);
  if (version < kLineIdsVersion) return false;
  v.reset();
  ownersKept_ = version >= kLineOwnerVersion;
  // A mark lost to a crash only sends its lines again, which the server
  // ignores: the marks need no sync, and the checkpoints are left to the
  // store's own writes, so that a mark costs a line's end next to nothing.
  sqlite3_exec(db.get(), "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
  sqlite3_exec(db.get(), "PRAGMA wal_autocheckpoint=0", nullptr, nullptr, nullptr);
  sqlite3_exec(db.get(), "PRAGMA cache_size=-256", nullptr, nullptr, nullptr);
  // A line that lost its id (a damaged or hand-edited file) gets a new one:
  // without it the server could not tell it from a resent line.
  sqlite3_exec(db.get(),
               "UPDATE lines SET uuid = lower(hex(randomblob(4))) || '-' ||"
               " lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-'"
               " || substr('89ab', 1 + abs(random()) % 4, 1) || substr(lower(hex(randomblob(2))),"
               " 2) || '-' || lower(hex(randomblob(6))) WHERE sent = 0 AND uuid IS NULL",
               nullptr, nullptr, nullptr);
  db_ = std::move(db);
  return true;
}

std::vector<OutgoingLine> LocalOutbox::unsentLines(size_t limit) {
  std::vector<OutgoingLine> out;
  if (limit == 0 || !open()) return out;
  const std::string query =
      std::string(
          "SELECT id, uuid, when_utc, mode, course_line, keys, errors, seconds, keys_per_minute,"
          " accuracy, wpm, words, ended, ") +
      (ownersKept_ ? "class" : "NULL") + " FROM lines WHERE" + (ownersKept_ ? kMine : kMineOld) +
      " ORDER BY id LIMIT ?3";
  Statement l = prepare(db_.get(), query.c_str());
  Statement k =
      prepare(db_.get(), "SELECT expected, typed, ms FROM strikes WHERE line_id = ? ORDER BY seq");
  if (!l || !k) return out;
  sqlite3_bind_text(l.get(), 1, learner_.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(l.get(), 2, server_.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_int64(l.get(), 3, static_cast<sqlite3_int64>(limit));
  while (sqlite3_step(l.get()) == SQLITE_ROW) {
    OutgoingLine o;
    o.localId = sqlite3_column_int64(l.get(), 0);
    if (sqlite3_column_type(l.get(), 1) == SQLITE_NULL) continue;
    o.uuid = textOf(sqlite3_column_text(l.get(), 1));
    LineRecord& r = o.line;
    r.whenUtc = sqlite3_column_int64(l.get(), 2);
    r.mode = textOf(sqlite3_column_text(l.get(), 3));
    r.courseLine = sqlite3_column_int(l.get(), 4);
    r.keys = counted(l.get(), 5);
    r.errors = counted(l.get(), 6);
    r.seconds = sqlite3_column_double(l.get(), 7);
    r.keysPerMinute = counted(l.get(), 8);
    r.accuracy = counted(l.get(), 9);
    r.wordsPerMinute = counted(l.get(), 10);
    r.words = counted(l.get(), 11);
    r.end = endOf(sqlite3_column_text(l.get(), 12));
    r.className = textOf(sqlite3_column_text(l.get(), 13));
    r.learner = learner_;
    r.server = server_;
    sqlite3_reset(k.get());
    sqlite3_bind_int64(k.get(), 1, o.localId);
    while (sqlite3_step(k.get()) == SQLITE_ROW)
      r.strikes.push_back({static_cast<char32_t>(counted(k.get(), 0)),
                           static_cast<char32_t>(counted(k.get(), 1)), counted(k.get(), 2)});
    out.push_back(std::move(o));
  }
  return out;
}

bool LocalOutbox::markSent(const std::vector<int64_t>& localIds) {
  if (localIds.empty()) return true;
  if (!open()) return false;
  Statement u = prepare(db_.get(), "UPDATE lines SET sent = 1 WHERE id = ?");
  if (!u || sqlite3_exec(db_.get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
    return false;
  for (const int64_t id : localIds) {
    sqlite3_reset(u.get());
    sqlite3_bind_int64(u.get(), 1, id);
    if (sqlite3_step(u.get()) != SQLITE_DONE) {
      sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
      return false;
    }
  }
  // A mark that is lost only sends the lines again, which the server ignores.
  return sqlite3_exec(db_.get(), "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool LocalOutbox::setAside(int64_t localId, const std::string& reason) {
  if (!open() || !ownersKept_) return false;
  Statement u = prepare(db_.get(), "UPDATE lines SET refused = ?1 WHERE id = ?2");
  if (!u) return false;
  sqlite3_bind_text(u.get(), 1, reason.empty() ? "refused" : reason.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_int64(u.get(), 2, localId);
  return sqlite3_step(u.get()) == SQLITE_DONE;
}

uint64_t LocalOutbox::unsentCount() {
  if (!open()) return 0;
  const std::string query =
      std::string("SELECT count(*) FROM lines WHERE") + (ownersKept_ ? kMine : kMineOld);
  Statement c = prepare(db_.get(), query.c_str());
  if (!c) return 0;
  sqlite3_bind_text(c.get(), 1, learner_.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(c.get(), 2, server_.c_str(), -1, SQLITE_TRANSIENT);
  if (sqlite3_step(c.get()) != SQLITE_ROW) return 0;
  return static_cast<uint64_t>(sqlite3_column_int64(c.get(), 0));
}

std::vector<OtherLines> LocalOutbox::othersWaiting() {
  std::vector<OtherLines> out;
  if (!open() || !ownersKept_) return out;
  Statement c = prepare(db_.get(),
                        "SELECT learner, server, count(*) FROM lines WHERE sent = 0 AND refused IS"
                        " NULL AND learner IS NOT NULL AND NOT (learner = ?1 AND server = ?2)"
                        " GROUP BY learner, server ORDER BY learner, server");
  if (!c) return out;
  sqlite3_bind_text(c.get(), 1, learner_.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(c.get(), 2, server_.c_str(), -1, SQLITE_TRANSIENT);
  while (sqlite3_step(c.get()) == SQLITE_ROW)
    out.push_back({textOf(sqlite3_column_text(c.get(), 0)), textOf(sqlite3_column_text(c.get(), 1)),
                   static_cast<uint64_t>(sqlite3_column_int64(c.get(), 2))});
  return out;
}

}  // namespace stats
