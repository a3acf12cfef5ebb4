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

std::string textOf(const unsigned char* text) {
  return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

// Lines typed without a server, or stored before lines kept an owner,
// have none: they go with the next run that has a server.
constexpr const char* kMine =
    " sent = 0 AND refused IS NULL AND ((learner = ?1 AND server = ?2) OR learner IS NULL OR"
    " learner = '')";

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
  // Until the store has upgraded the database there are no ids to send by,
  // strikes in code points nor owners; it is looked at again next time.
  static_assert(kLineOwnerVersion >= kCodePointVersion && kCodePointVersion >= kLineIdsVersion);
  Statement v = prepare(db.get(), "PRAGMA user_version");
  if (!v || sqlite3_step(v.get()) != SQLITE_ROW ||
      sqlite3_column_int(v.get(), 0) < kLineOwnerVersion)
    return false;
  v.reset();
  // A mark lost to a crash only sends its lines again, which the server
  // ignores: the marks need no sync, and the checkpoints are left to the
  // store's own writes, so that a mark costs a line's end next to nothing.
  sqlite3_exec(db.get(), "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
  sqlite3_exec(db.get(), "PRAGMA wal_autocheckpoint=0", nullptr, nullptr, nullptr);
  sqlite3_exec(db.get(), "PRAGMA cache_size=-256", nullptr, nullptr, nullptr);
  // A line that lost its id (a damaged or hand-edited file) gets a new one:
  // without it the server could not tell it from a resent line. Looked for
  // first, so that an outbox opening beside a tutor's store takes no write
  // lock for nothing.
  Statement lost = prepare(db.get(), "SELECT 1 FROM lines WHERE sent = 0 AND uuid IS NULL LIMIT 1");
  if (lost && sqlite3_step(lost.get()) == SQLITE_ROW)
    sqlite3_exec(db.get(),
                 "UPDATE lines SET uuid = lower(hex(randomblob(4))) || '-' ||"
                 " lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-'"
                 " || substr('89ab', 1 + abs(random()) % 4, 1) || substr(lower(hex(randomblob(2))),"
                 " 2) || '-' || lower(hex(randomblob(6))) WHERE sent = 0 AND uuid IS NULL",
                 nullptr, nullptr, nullptr);
  lost.reset();
  db_ = std::move(db);
  return true;
}

std::vector<OutgoingLine> LocalOutbox::unsentLines(size_t limit) {
  std::vector<OutgoingLine> out;
  if (limit == 0 || !open()) return out;
  using namespace linecodec;
  // The class is not read back by the store's reader (the export has no
  // column for it): it is read here by its name.
  const std::string lines = "SELECT id, uuid, class, " + columns(Place::local, true) +
                            " FROM lines WHERE" + kMine + " ORDER BY id LIMIT ?3";
  const std::string strikes =
      "SELECT " + strikeColumns() + " FROM strikes WHERE line_id = ? ORDER BY seq";
  sql::Statement l(db_.get(), lines.c_str());
  sql::Statement k(db_.get(), strikes.c_str());
  if (!l || !k) return out;
  l.bindAll(learner_, server_, limit);
  while (l.step()) {
    OutgoingLine o;
    o.localId = l.int64(0);
    o.uuid = l.text(1);
    if (o.uuid.empty()) continue;
    o.line.className = l.text(2);
    readLine(l, 3, o.line);
    o.line.learner = learner_;
    o.line.server = server_;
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

bool LocalOutbox::setAside(int64_t localId, const std::string& reason) {
  if (!open()) return false;
  Statement u = prepare(db_.get(), "UPDATE lines SET refused = ?1 WHERE id = ?2");
  if (!u) return false;
  sqlite3_bind_text(u.get(), 1, reason.empty() ? "refused" : reason.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_int64(u.get(), 2, localId);
  return sqlite3_step(u.get()) == SQLITE_DONE;
}

uint64_t LocalOutbox::unsentCount() {
  if (!open()) return 0;
  const std::string query = std::string("SELECT count(*) FROM lines WHERE") + kMine;
  Statement c = prepare(db_.get(), query.c_str());
  if (!c) return 0;
  sqlite3_bind_text(c.get(), 1, learner_.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(c.get(), 2, server_.c_str(), -1, SQLITE_TRANSIENT);
  if (sqlite3_step(c.get()) != SQLITE_ROW) return 0;
  return static_cast<uint64_t>(sqlite3_column_int64(c.get(), 0));
}

std::vector<OtherLines> LocalOutbox::othersWaiting() {
  std::vector<OtherLines> out;
  if (!open()) return out;
  Statement c = prepare(db_.get(),
                        "SELECT learner, server, count(*) FROM lines WHERE sent = 0 AND refused IS"
                        " NULL AND learner <> '' AND NOT (learner = ?1 AND server = ?2)"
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
