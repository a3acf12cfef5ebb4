#include "classroom/outbox.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include "stats/linecodec.h"
#include "stats/schema.h"
#include "stats/speedtests.h"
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

}  // namespace

// Rows stored without a server, or before their table kept an owner, have
// none: they go with the next run that has a server.
const char* OwnedRows::kMine =
    " sent = 0 AND refused IS NULL AND ((learner = ?1 AND server = ?2) OR learner IS NULL OR"
    " learner = '')";

void OwnedRows::Closer::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

OwnedRows::OwnedRows(std::string databasePath, const char* table, int sinceVersion,
                     std::string learner, std::string server)
    : path_(std::move(databasePath)),
      table_(table),
      sinceVersion_(sinceVersion),
      learner_(std::move(learner)),
      server_(std::move(server)) {}

OwnedRows::~OwnedRows() = default;

sqlite3* OwnedRows::open() {
  if (db_) return db_.get();
  struct stat st {};
  if (::stat(path_.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  sqlite3* raw = nullptr;
  const int rc =
      sqlite3_open_v2(path_.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  std::unique_ptr<sqlite3, Closer> db(raw);
  if (rc != SQLITE_OK) return nullptr;
  sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
  // Until the store has upgraded the database there are no ids to send by,
  // strikes in code points nor owners; it is looked at again next time.
  static_assert(kLineOwnerVersion >= kCodePointVersion && kCodePointVersion >= kLineIdsVersion);
  Statement v = prepare(db.get(), "PRAGMA user_version");
  if (!v || sqlite3_step(v.get()) != SQLITE_ROW || sqlite3_column_int(v.get(), 0) < sinceVersion_)
    return nullptr;
  v.reset();
  // A mark lost to a crash only sends its rows again, which the server
  // ignores: the marks need no sync, and the checkpoints are left to the
  // store's own writes, so that a mark costs a line's end next to nothing.
  sqlite3_exec(db.get(), "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
  sqlite3_exec(db.get(), "PRAGMA wal_autocheckpoint=0", nullptr, nullptr, nullptr);
  sqlite3_exec(db.get(), "PRAGMA cache_size=-256", nullptr, nullptr, nullptr);
  // A row that lost its id (a damaged or hand-edited file) gets a new one:
  // without it the server could not tell it from a resent row. Looked for
  // first, so that an outbox opening beside a tutor's store takes no write
  // lock for nothing.
  const std::string table = table_;
  Statement lost = prepare(
      db.get(), ("SELECT 1 FROM " + table + " WHERE sent = 0 AND uuid IS NULL LIMIT 1").c_str());
  if (lost && sqlite3_step(lost.get()) == SQLITE_ROW)
    sqlite3_exec(db.get(),
                 ("UPDATE " + table +
                  " SET uuid = lower(hex(randomblob(4))) || '-' ||"
                  " lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || "
                  "'-' || substr('89ab', 1 + abs(random()) % 4, 1) || "
                  "substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))"
                  " WHERE sent = 0 AND uuid IS NULL")
                     .c_str(),
                 nullptr, nullptr, nullptr);
  lost.reset();
  db_ = std::move(db);
  return db_.get();
}

bool OwnedRows::markSent(const std::vector<int64_t>& localIds) {
  if (localIds.empty()) return true;
  sqlite3* db = open();
  if (db == nullptr) return false;
  Statement u =
      prepare(db, ("UPDATE " + std::string(table_) + " SET sent = 1 WHERE id = ?").c_str());
  if (!u || sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
    return false;
  for (const int64_t id : localIds) {
    sqlite3_reset(u.get());
    sqlite3_bind_int64(u.get(), 1, id);
    if (sqlite3_step(u.get()) != SQLITE_DONE) {
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      return false;
    }
  }
  // A mark that is lost only sends the rows again, which the server ignores.
  return sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool OwnedRows::setAside(int64_t localId, const std::string& reason) {
  sqlite3* db = open();
  if (db == nullptr) return false;
  Statement u =
      prepare(db, ("UPDATE " + std::string(table_) + " SET refused = ?1 WHERE id = ?2").c_str());
  if (!u) return false;
  sqlite3_bind_text(u.get(), 1, reason.empty() ? "refused" : reason.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_int64(u.get(), 2, localId);
  return sqlite3_step(u.get()) == SQLITE_DONE;
}

uint64_t OwnedRows::unsentCount() {
  sqlite3* db = open();
  if (db == nullptr) return 0;
  const std::string query = "SELECT count(*) FROM " + std::string(table_) + " WHERE" + kMine;
  Statement c = prepare(db, query.c_str());
  if (!c) return 0;
  sqlite3_bind_text(c.get(), 1, learner_.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(c.get(), 2, server_.c_str(), -1, SQLITE_TRANSIENT);
  if (sqlite3_step(c.get()) != SQLITE_ROW) return 0;
  return static_cast<uint64_t>(sqlite3_column_int64(c.get(), 0));
}

std::vector<OtherLines> OwnedRows::othersWaiting() {
  std::vector<OtherLines> out;
  sqlite3* db = open();
  if (db == nullptr) return out;
  const std::string query = "SELECT learner, server, count(*) FROM " + std::string(table_) +
                            " WHERE sent = 0 AND refused IS NULL AND learner <> '' AND NOT"
                            " (learner = ?1 AND server = ?2)"
                            " GROUP BY learner, server ORDER BY learner, server";
  Statement c = prepare(db, query.c_str());
  if (!c) return out;
  sqlite3_bind_text(c.get(), 1, learner_.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(c.get(), 2, server_.c_str(), -1, SQLITE_TRANSIENT);
  while (sqlite3_step(c.get()) == SQLITE_ROW)
    out.push_back({textOf(sqlite3_column_text(c.get(), 0)), textOf(sqlite3_column_text(c.get(), 1)),
                   static_cast<uint64_t>(sqlite3_column_int64(c.get(), 2))});
  return out;
}

LocalOutbox::LocalOutbox(std::string databasePath, std::string learner, std::string server)
    : rows_(std::move(databasePath), "lines", kLineOwnerVersion, std::move(learner),
            std::move(server)) {}

std::vector<OutgoingLine> LocalOutbox::unsentLines(size_t limit) {
  std::vector<OutgoingLine> out;
  sqlite3* db = rows_.open();
  if (limit == 0 || db == nullptr) return out;
  using namespace linecodec;
  // The class is not read back by the store's reader (the export has no
  // column for it): it is read here by its name.
  const std::string lines = "SELECT id, uuid, class, " + columns(Place::local, true) +
                            " FROM lines WHERE" + OwnedRows::kMine + " ORDER BY id LIMIT ?3";
  const std::string strikes =
      "SELECT " + strikeColumns() + " FROM strikes WHERE line_id = ? ORDER BY seq";
  sql::Statement l(db, lines.c_str());
  sql::Statement k(db, strikes.c_str());
  if (!l || !k) return out;
  l.bindAll(rows_.learner(), rows_.server(), limit);
  while (l.step()) {
    OutgoingLine o;
    o.localId = l.int64(0);
    o.uuid = l.text(1);
    if (o.uuid.empty()) continue;
    o.line.className = l.text(2);
    readLine(l, 3, o.line);
    o.line.learner = rows_.learner();
    o.line.server = rows_.server();
    k.bindAll(o.localId);
    while (k.step()) o.line.strikes.push_back(readStrike(k, 0, false));
    out.push_back(std::move(o));
  }
  return out;
}

LocalTestOutbox::LocalTestOutbox(std::string databasePath, std::string learner, std::string server)
    : rows_(std::move(databasePath), "tests", kTestOwnerVersion, std::move(learner),
            std::move(server)) {}

std::vector<OutgoingTest> LocalTestOutbox::unsentTests(size_t limit) {
  std::vector<OutgoingTest> out;
  sqlite3* db = rows_.open();
  if (limit == 0 || db == nullptr) return out;
  const std::string query = std::string("SELECT id, uuid, class, ") + testColumns() +
                            " FROM tests WHERE" + OwnedRows::kMine + " ORDER BY id LIMIT ?3";
  sql::Statement t(db, query.c_str());
  if (!t) return out;
  t.bindAll(rows_.learner(), rows_.server(), limit);
  while (t.step()) {
    OutgoingTest o;
    o.localId = t.int64(0);
    o.uuid = t.text(1);
    if (o.uuid.empty()) continue;
    o.test.className = t.text(2);
    readTest(t, 3, o.test);
    o.test.learner = rows_.learner();
    o.test.server = rows_.server();
    out.push_back(std::move(o));
  }
  return out;
}

}  // namespace stats
