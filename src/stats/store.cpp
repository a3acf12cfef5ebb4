// Opening the store, making or upgrading its schema, and keeping its first
// failure. The writer is in writer.cpp, what the screens and the export read
// in queries.cpp.
#include "stats/store.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "base/printable.h"
#include "stats/failures.h"
#include "stats/plainfile.h"

namespace stats {

using namespace failures;

namespace {
constexpr int kWalRetryMs = 5;
}  // namespace

std::string databasePathFor(const std::string& recordPath) {
  std::filesystem::path p(recordPath);
  const std::string ext = p.extension().string();
  if (p.filename().empty() || ext.empty() || ext == ".db") return recordPath + ".db";
  p.replace_extension(".db");
  return p.string();
}

void Store::Closer::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

Store::Store(std::string databasePath, Access access, int busyTimeoutMs)
    : path_(std::move(databasePath)), access_(access), busyTimeoutMs_(busyTimeoutMs) {}

Store::~Store() {
  finish();
  insertLine_ = Statement();
  insertStrike_ = Statement();
  db_.reset();
}

bool Store::exists() const {
  struct stat st {};
  return ::stat(path_.c_str(), &st) == 0;
}

std::string Store::warning() const {
  // Nothing is lost while no line came: a database that failed as it was
  // opened before practice is said only once a line could not be kept.
  if (failure_.empty() || !lineCame_) return {};
  return "morvane: the statistics were not saved: " + failure_;
}

void Store::fail(const std::string& reason) const {
  if (failure_.empty()) failure_ = reason + " (" + printable(path_) + ")";
}

void Store::failWithDatabase(const char* what) const {
  // A file of the database that is not a plain file, found as SQLite opened it.
  if (tookRefusal()) {
    fail("a file of the database is not a plain file");
    return;
  }
  // SQLite's own words say what went wrong ("database is locked", "file is
  // not a database", "database or disk is full"); without a handle, ours.
  const char* said = db_ ? sqlite3_errmsg(db_.get()) : nullptr;
  fail(said != nullptr && *said != '\0' ? said : what);
}

Store::Statement Store::prepare(const char* sql) const {
  Statement s(db_.get(), sql);
  if (!s) failWithDatabase(kCannotRead);
  return s;
}

bool Store::exec(const char* sql) const {
  if (sql::execute(db_.get(), sql)) return true;
  failWithDatabase(kCannotUse);
  return false;
}

bool Store::open() const {
  if (db_) return true;
  if (triedOpen_) return false;
  triedOpen_ = true;
  if (access_ == Access::read && !exists()) return false;  // no statistics yet: not a failure
  // A directory, a pipe or a device in the place of the database or of a
  // file beside it is refused before SQLite would wait on it for ever or
  // write into it; one put there after this check is refused as it opens.
  if (const std::string why = notPlainFile(path_); !why.empty()) {
    fail(why);
    return false;
  }
  refuseOtherFiles();
  const int flags = access_ == Access::write ? (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
                                             : SQLITE_OPEN_READONLY;
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(path_.c_str(), &raw, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  db_.reset(raw);
  if (rc != SQLITE_OK) {
    failWithDatabase(kCannotOpen);
    db_.reset();
    return false;
  }
  sqlite3_extended_result_codes(db_.get(), 1);
  sqlite3_busy_timeout(db_.get(), busyTimeoutMs_);
  if (!prepareSchema()) {
    db_.reset();
    return false;
  }
  return true;
}

bool Store::openToRead() const {
  // Reading never makes a database, also in a tutor's store.
  if (!db_ && !exists()) return false;
  return open();
}

bool Store::readVersion(int& version) const {
  Statement s = prepare("PRAGMA user_version");
  if (!s) return false;
  if (!s.step()) {
    failWithDatabase(kCannotRead);
    return false;
  }
  version = s.integer(0);
  return true;
}

bool Store::prepareSchema() const {
  // The first read tells a file that is not a database at all.
  int version = 0;
  if (!readVersion(version)) return false;
  if (version > kSchemaVersion) {
    fail("the statistics database was made by a newer version of morvane");
    return false;
  }
  // No morvane numbers its schema below 0.
  if (version < 0) {
    fail("the statistics database is damaged: its version is " + std::to_string(version));
    return false;
  }
  // A file that is no database of ours is made into one only when it is the
  // running user's own: never another user's file that a link leads to.
  if (access_ == Access::write && version == 0 && !ownedByUs(path_)) {
    fail("the file belongs to another user and holds no statistics");
    return false;
  }
  // A database with no schema yet (an empty file, or one made by a tutor
  // that never wrote a line) holds no statistics: nothing to read.
  cp437Codes_ = version >= 1 && version < kCodePointVersion;
  dayTotals_ = version >= kDayTotalsVersion;
  testsKept_ = version >= kTestsVersion;
  examsKept_ = version >= kExamResultsVersion;
  if (access_ == Access::read) return version != 0;
  // WAL: two tutors on one record write side by side, and a reader never
  // stops a writer.
  // Turning a new database to WAL takes it whole, and SQLite answers "busy"
  // at once, without its busy handler, while a second tutor opening the
  // same new file holds it: try again for as long as the busy timeout.
  for (int waited = 0;; waited += kWalRetryMs) {
    const int rc = sqlite3_exec(db_.get(), "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) break;
    if ((rc & 0xFF) != SQLITE_BUSY || waited >= busyTimeoutMs_) {
      failWithDatabase(kCannotUse);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kWalRetryMs));
  }
  // A commit is safe against a crash of the program; only a power failure
  // can take the last lines back.
  if (!exec("PRAGMA synchronous=NORMAL")) return false;
  // A line touches a few pages: a small cache keeps the tutor's memory small.
  if (!exec("PRAGMA cache_size=-256")) return false;
  if (version == kSchemaVersion) return true;
  sql::Transaction transaction(db_.get());
  if (!transaction.began()) {
    failWithDatabase(kCannotUse);
    return false;
  }
  // Another tutor may have made or upgraded the schema while this one waited.
  int now = 0;
  if (!readVersion(now)) return false;
  if (now == 0) {
    // A database of some other program in this place is left alone.
    Statement t = prepare("SELECT count(*) FROM sqlite_master");
    if (!t || !t.step() || t.integer(0) != 0) {
      fail("the file holds a database that is not morvane's statistics");
      return false;
    }
  } else if (now > kSchemaVersion) {
    fail("the statistics database was made by a newer version of morvane");
    return false;
  } else if (now < 0) {
    fail("the statistics database is damaged: its version is " + std::to_string(now));
    return false;
  }
  if (!schema::migrate(db_.get(), now)) {
    failWithDatabase(kCannotMake);
    return false;
  }
  if (!transaction.commit()) {
    failWithDatabase(kCannotUse);
    return false;
  }
  cp437Codes_ = false;
  dayTotals_ = true;
  testsKept_ = true;
  examsKept_ = true;
  return true;
}

}  // namespace stats
