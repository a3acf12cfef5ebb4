/*
 * Wraps SQLite's prepared statements and transactions so that each is released when its object
 * goes. A refused bind is remembered and comes out as a failed step, which lets callers bind a
 * whole row and check once. Result codes stay in the statement until the next step or reset, and
 * ranToEnd() reads them.
 */
#include "stats/sql.h"

#include <sqlite3.h>

#include <utility>

namespace stats::sql {

Statement::Statement(sqlite3* db, const char* text) {
  if (sqlite3_prepare_v3(db, text, -1, SQLITE_PREPARE_PERSISTENT, &statement_, nullptr) !=
      SQLITE_OK) {
    sqlite3_finalize(statement_);
    statement_ = nullptr;
  }
}

Statement::~Statement() { sqlite3_finalize(statement_); }

// The source is left with a null handle, so only one object finalizes the statement.
Statement::Statement(Statement&& other) noexcept
    : statement_(std::exchange(other.statement_, nullptr)),
      lastStep_(other.lastStep_),
      refusedBind_(other.refusedBind_) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(statement_);
    statement_ = std::exchange(other.statement_, nullptr);
    lastStep_ = other.lastStep_;
    refusedBind_ = other.refusedBind_;
  }
  return *this;
}

bool Statement::step() {
  // With a refused value the statement is not run at all, so no row is written with a NULL in its
  // place.
  lastStep_ = refusedBind_ != SQLITE_OK ? refusedBind_ : sqlite3_step(statement_);
  return lastStep_ == SQLITE_ROW;
}

bool Statement::ranToEnd() const { return lastStep_ == SQLITE_DONE; }

bool Statement::run() {
  step();
  return ranToEnd();
}

void Statement::reset() {
  sqlite3_reset(statement_);
  // 0 is neither a row nor the end, so ranToEnd() is false until the next step.
  lastStep_ = 0;
  refusedBind_ = SQLITE_OK;
}

int64_t Statement::int64(int column) const { return sqlite3_column_int64(statement_, column); }
int Statement::integer(int column) const { return sqlite3_column_int(statement_, column); }
double Statement::real(int column) const { return sqlite3_column_double(statement_, column); }

std::string Statement::text(int column) const {
  const unsigned char* t = sqlite3_column_text(statement_, column);
  return t != nullptr ? reinterpret_cast<const char*>(t) : "";
}

int Statement::indexOf(const char* name) const {
  return sqlite3_bind_parameter_index(statement_, name);
}

void Statement::keep(int bindResult) {
  // Only the first refusal is kept; later successful binds do not clear it.
  if (bindResult != SQLITE_OK && refusedBind_ == SQLITE_OK) refusedBind_ = bindResult;
}

void Statement::bindInteger(int index, int64_t value) {
  keep(sqlite3_bind_int64(statement_, index, value));
}
void Statement::bindReal(int index, double value) {
  keep(sqlite3_bind_double(statement_, index, value));
}
void Statement::bindText(int index, std::string_view value) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's string may be a temporary.
  keep(sqlite3_bind_text(statement_, index, value.data(), static_cast<int>(value.size()),
                         SQLITE_TRANSIENT));
}

Statement& Statement::bindBlob(int index, std::string_view bytes) {
  keep(sqlite3_bind_blob(statement_, index, bytes.data(), static_cast<int>(bytes.size()),
                         SQLITE_TRANSIENT));
  return *this;
}

std::string Statement::blob(int column) const {
  const void* bytes = sqlite3_column_blob(statement_, column);
  // Asked after the blob itself, so the size belongs to the form just fetched.
  const int size = sqlite3_column_bytes(statement_, column);
  if (bytes == nullptr || size <= 0) return {};
  return std::string(static_cast<const char*>(bytes), static_cast<size_t>(size));
}

Transaction::Transaction(sqlite3* db) : db_(db), open_(execute(db, "BEGIN IMMEDIATE")) {}

Transaction::~Transaction() {
  // Runs only if BEGIN succeeded and no commit did.
  if (open_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool Transaction::commit() {
  // A failed COMMIT leaves open_ set, so the destructor still rolls back.
  if (!open_ || !execute(db_, "COMMIT")) return false;
  open_ = false;
  return true;
}

bool execute(sqlite3* db, const char* script) {
  // sqlite3_exec stops at the first statement that fails; those before it stay done unless a
  // transaction around them is rolled back.
  return sqlite3_exec(db, script, nullptr, nullptr, nullptr) == SQLITE_OK;
}

}  // namespace stats::sql
