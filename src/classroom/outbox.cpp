#include "classroom/outbox.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include "stats/linecodec.h"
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

}  // namespace

void LocalOutbox::Closer::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

LocalOutbox::LocalOutbox(std::string databasePath) : path_(std::move(databasePath)) {}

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
  // Until the store has upgraded the database there are no ids to send by,
  // nor strikes in code points; it is looked at again next time.
  static_assert(kCodePointVersion >= kLineIdsVersion);
  Statement v = prepare(db.get(), "PRAGMA user_version");
  if (!v || sqlite3_step(v.get()) != SQLITE_ROW ||
      sqlite3_column_int(v.get(), 0) < kCodePointVersion)
    return false;
  v.reset();
  // A mark lost to a crash only sends its lines again, which the server
  // ignores: the marks need no sync, and the checkpoints are left to the
  // store's own writes, so that a mark costs a line's end next to nothing.
  sqlite3_exec(db.get(), "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
  sqlite3_exec(db.get(), "PRAGMA wal_autocheckpoint=0", nullptr, nullptr, nullptr);
  sqlite3_exec(db.get(), "PRAGMA cache_size=-256", nullptr, nullptr, nullptr);
  db_ = std::move(db);
  return true;
}

std::vector<OutgoingLine> LocalOutbox::unsentLines(size_t limit) {
  std::vector<OutgoingLine> out;
  if (limit == 0 || !open()) return out;
  using namespace linecodec;
  const std::string lines = "SELECT id, uuid, " + columns(Place::local, true) +
                            " FROM lines WHERE sent = 0 ORDER BY id LIMIT ?";
  const std::string strikes =
      "SELECT " + strikeColumns() + " FROM strikes WHERE line_id = ? ORDER BY seq";
  sql::Statement l(db_.get(), lines.c_str());
  sql::Statement k(db_.get(), strikes.c_str());
  if (!l || !k) return out;
  l.bindAll(limit);
  while (l.step()) {
    OutgoingLine o;
    o.localId = l.int64(0);
    o.uuid = l.text(1);
    if (o.uuid.empty()) continue;
    readLine(l, 2, o.line);
    k.bindAll(o.localId);
    while (k.step()) o.line.strikes.push_back(readStrike(k, 0, false));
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

uint64_t LocalOutbox::unsentCount() {
  if (!open()) return 0;
  Statement c = prepare(db_.get(), "SELECT count(*) FROM lines WHERE sent = 0");
  if (!c || sqlite3_step(c.get()) != SQLITE_ROW) return 0;
  return static_cast<uint64_t>(sqlite3_column_int64(c.get(), 0));
}

}  // namespace stats
