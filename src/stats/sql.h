#pragma once
// The little of SQLite the store needs, so that no query spells out its own
// bind list, result checks or rollback: a prepared statement that binds in
// one call or by name and reads its columns, and a transaction that rolls
// back unless it was committed.

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

struct sqlite3;
struct sqlite3_stmt;

namespace stats::sql {

class Statement {
 public:
  Statement() = default;
  // Prepared to be kept and run many times; empty when SQLite refused the
  // text (sqlite3_errmsg of db says why).
  Statement(sqlite3* db, const char* text);
  ~Statement();
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  explicit operator bool() const { return statement_ != nullptr; }

  // Resets the statement and binds the values to its parameters in order,
  // from the first.
  template <class... Values>
  Statement& bindAll(const Values&... values) {
    reset();
    int index = 0;
    (bindAt(++index, values), ...);
    return *this;
  }
  // Binds one value to the parameter written ":name" in the text. A value
  // SQLite refuses (a name the text does not have, an index past its
  // parameters) makes the next step fail.
  template <class Value>
  Statement& bind(const char* name, const Value& value) {
    bindAt(indexOf(name), value);
    return *this;
  }

  // Binds one value to the parameter at `index` (from 1), as bindAll does;
  // for lists of values built at run time, after reset().
  template <class Value>
  Statement& bindIndex(int index, const Value& value) {
    bindAt(index, value);
    return *this;
  }

  // Runs to the next row: true while there is one; then ranToEnd() tells
  // the end of the rows from a failure.
  bool step();
  bool ranToEnd() const;
  // Runs a statement that gives no rows: true when it ran to its end.
  bool run();
  // Ready to run again (the bindings stay).
  void reset();

  // Binds bytes as a blob at `index` (from 1), after bindAll or reset.
  Statement& bindBlob(int index, std::string_view bytes);

  int64_t int64(int column) const;
  int integer(int column) const;
  double real(int column) const;
  std::string text(int column) const;  // empty for NULL
  std::string blob(int column) const;  // empty for NULL

 private:
  template <class Value>
  void bindAt(int index, const Value& value) {
    if constexpr (std::is_same_v<Value, bool>) {
      bindInteger(index, value ? 1 : 0);
    } else if constexpr (std::is_integral_v<Value>) {
      bindInteger(index, static_cast<int64_t>(value));
    } else if constexpr (std::is_floating_point_v<Value>) {
      bindReal(index, static_cast<double>(value));
    } else {
      static_assert(std::convertible_to<const Value&, std::string_view>,
                    "bind an integer, a real or a text");
      bindText(index, std::string_view(value));
    }
  }
  int indexOf(const char* name) const;
  void keep(int bindResult);
  void bindInteger(int index, int64_t value);
  void bindReal(int index, double value);
  void bindText(int index, std::string_view value);

  sqlite3_stmt* statement_ = nullptr;
  int lastStep_ = 0;
  int refusedBind_ = 0;  // SQLite's code for the first refused value since the reset
};

// BEGIN IMMEDIATE on construction (it waits for other writers as long as
// the busy timeout); ROLLBACK when it goes without commit(), whatever way
// the caller leaves.
class Transaction {
 public:
  explicit Transaction(sqlite3* db);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  bool began() const { return open_; }
  // True when the work is in the database; false leaves it to roll back.
  bool commit();

 private:
  sqlite3* db_;
  bool open_ = false;
};

// Runs a script of statements with no rows; true when all of them ran.
bool execute(sqlite3* db, const char* script);

}  // namespace stats::sql
