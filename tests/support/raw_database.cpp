/*
 * Runs SQL for tests through an SQLite connection of its own and hands results back as text. One
 * private handle serves every call; once it is null, after a failed open or a close, statements
 * are skipped. The single-value and joined forms all go through rows(), which also runs statements
 * that give no rows.
 */
#include "support/raw_database.h"

#include <sqlite3.h>

namespace testsupport {

RawDatabase::RawDatabase(const std::string& path, Mode mode) {
  const int flags =
      mode == Mode::readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    // The message belongs to the handle, so it is copied before the close; SQLite leaves the
    // handle null only when it cannot allocate one.
    error_ = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
  }
}

RawDatabase::~RawDatabase() { close(); }

void RawDatabase::close() {
  // Closing null does nothing, so the destructor may follow an explicit close().
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

bool RawDatabase::exec(const std::string& sql) {
  if (db_ == nullptr) return false;
  char* message = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return true;
  error_ = message != nullptr ? message : sqlite3_errmsg(db_);
  sqlite3_free(message);
  return false;
}

std::vector<std::vector<std::string>> RawDatabase::rows(const std::string& query) {
  std::vector<std::vector<std::string>> out;
  if (db_ == nullptr) return out;
  // Statement after statement, as sqlite3_exec runs them.
  const char* next = query.c_str();
  while (*next != '\0') {
    sqlite3_stmt* s = nullptr;
    // Compiles one statement and moves `next` past it, which is what ends the loop.
    if (sqlite3_prepare_v2(db_, next, -1, &s, &next) != SQLITE_OK) {
      error_ = sqlite3_errmsg(db_);
      return out;
    }
    if (s == nullptr) continue;  // only blanks or a comment
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
      std::vector<std::string>& row = out.emplace_back();
      for (int i = 0; i < sqlite3_column_count(s); ++i) {
        const unsigned char* text = sqlite3_column_text(s, i);
        // NULL becomes an empty string, the same as empty text.
        row.emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "");
      }
    }
    if (rc != SQLITE_DONE) error_ = sqlite3_errmsg(db_);
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE) return out;
  }
  return out;
}

std::string RawDatabase::value(const std::string& query) {
  const auto all = rows(query);
  return all.empty() || all.front().empty() ? "" : all.front().front();
}

int64_t RawDatabase::integer(const std::string& query) {
  const auto all = rows(query);
  return all.empty() || all.front().empty() ? -1 : std::stoll(all.front().front());
}

// Row boundaries vanish: rows (1, 2) and (3, NULL) give "1;2;3;;".
std::string RawDatabase::values(const std::string& query) {
  std::string out;
  for (const auto& row : rows(query))
    for (const std::string& v : row) out += v + ";";
  return out;
}

}  // namespace testsupport
