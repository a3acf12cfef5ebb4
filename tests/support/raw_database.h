#pragma once
// A database file opened straight through SQLite, beside the code under
// test: to make a file of an older version or of another program, to hold a
// lock as another program would, to read back what was written.

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;

namespace testsupport {

class RawDatabase {
 public:
  enum class Mode { readWrite, readOnly };
  // Opens (in readWrite, makes where missing) the file; a failure is kept in
  // error() and every call after it fails.
  explicit RawDatabase(const std::string& path, Mode mode = Mode::readWrite);
  ~RawDatabase();
  RawDatabase(const RawDatabase&) = delete;
  RawDatabase& operator=(const RawDatabase&) = delete;

  bool opened() const { return db_ != nullptr; }
  // Runs the statements in turn; false at the first that fails.
  bool exec(const std::string& sql);
  // Every row of the query, each value as its text ("" for NULL).
  std::vector<std::vector<std::string>> rows(const std::string& query);
  // The query's first value ("" where it gives no row).
  std::string value(const std::string& query);
  // The query's first value as a number (-1 where it gives no row).
  int64_t integer(const std::string& query);
  // Every value of every row, each followed by ';'.
  std::string values(const std::string& query);
  // What failed last: SQLite's message.
  const std::string& error() const { return error_; }
  // Closes the file early (before the end of the object).
  void close();
  sqlite3* handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
  std::string error_;
};

}  // namespace testsupport
