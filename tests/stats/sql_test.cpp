/*
 * Checks the thin layer over SQLite that the statistics are kept through: statements, transactions
 * and the steps that bring an older schema up to date. Each test opens its own raw connection on a
 * file in a temporary folder and drives that layer through the connection's handle. Results are
 * then read back with further statements, so a test of writing leans on reading as well. The
 * schema tests first migrate a database to an older version, and only then take the step under
 * test.
 */
#include "stats/sql.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "base/cp437.h"
#include "stats/schema.h"
#include "stats/store.h"
#include "support/line_record.h"
#include "support/raw_database.h"
#include "support/temp_folder.h"

namespace {

using stats::sql::Statement;
using stats::sql::Transaction;

using testsupport::RawDatabase;

// The table name is joined into the text because SQL cannot bind a name as a parameter. A refused
// statement or a missing row gives -1, so a table that is not there can't pass for an empty one.
int64_t countOf(sqlite3* db, const char* table) {
  Statement s(db, (std::string("SELECT count(*) FROM ") + table).c_str());
  return s && s.step() ? s.int64(0) : -1;
}

class SqlTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return folder.file(name); }
  testsupport::TempFolder folder{"sql"};
};

TEST_F(SqlTest, BindsInOneCallOrByNameAndReadsColumns) {
  RawDatabase db(path("t.db"));
  ASSERT_TRUE(stats::sql::execute(db.handle(), "CREATE TABLE t(i INTEGER, r REAL, s TEXT)"));
  Statement insert(db.handle(), "INSERT INTO t VALUES(?, ?, ?)");
  ASSERT_TRUE(insert);
  // 4000000000 does not fit a signed 32-bit integer, so a bind that narrowed it would read back as
  // a negative number below.
  EXPECT_TRUE(insert.bindAll(uint32_t{4000000000u}, 2.5, std::string("two")).run());
  EXPECT_TRUE(insert.bindAll(-7, 0.0, "seven").run());  // the same statement again, new values

  Statement named(db.handle(), "SELECT i, r, s FROM t WHERE i >= :low AND s <> :not ORDER BY i");
  named.bind(":low", -100).bind(":not", "none");
  ASSERT_TRUE(named.step());
  EXPECT_EQ(named.int64(0), -7);
  EXPECT_EQ(named.text(2), "seven");
  ASSERT_TRUE(named.step());
  EXPECT_EQ(named.int64(0), 4000000000);
  EXPECT_EQ(named.real(1), 2.5);
  EXPECT_EQ(named.text(2), "two");
  EXPECT_FALSE(named.step());
  // A false step means either no more rows or an error; this tells the two apart.
  EXPECT_TRUE(named.ranToEnd());
}

TEST_F(SqlTest, ARefusedStatementOrValueFailsInsteadOfRunningWrongly) {
  RawDatabase db(path("t.db"));
  ASSERT_TRUE(stats::sql::execute(db.handle(), "CREATE TABLE t(i INTEGER)"));
  EXPECT_FALSE(Statement(db.handle(), "INSERT INTO nowhere VALUES(1)"));

  Statement misnamed(db.handle(), "INSERT INTO t VALUES(:value)");
  // The bad name is not reported by bind itself but carried along the chain until run refuses.
  // SQLite treats an unbound parameter as NULL, so running anyway would store a NULL row, which
  // the count of 0 below rules out.
  EXPECT_FALSE(misnamed.bind(":valeu", 1).run());  // the name the text does not have
  Statement tooMany(db.handle(), "INSERT INTO t VALUES(?)");
  EXPECT_FALSE(tooMany.bindAll(1, 2).run());
  EXPECT_EQ(countOf(db.handle(), "t"), 0);
  EXPECT_TRUE(tooMany.bindAll(3).run());  // a reset forgets the refusal
  EXPECT_EQ(countOf(db.handle(), "t"), 1);
}

TEST_F(SqlTest, ATransactionRollsBackUnlessCommitted) {
  RawDatabase db(path("t.db"));
  ASSERT_TRUE(stats::sql::execute(db.handle(), "CREATE TABLE t(i INTEGER)"));
  {
    Transaction t(db.handle());
    ASSERT_TRUE(t.began());
    ASSERT_TRUE(stats::sql::execute(db.handle(), "INSERT INTO t VALUES(1)"));
  }
  // Counted on the connection that did the insert, which would see its own uncommitted row, so 0
  // proves a rollback.
  EXPECT_EQ(countOf(db.handle(), "t"), 0);
  {
    Transaction t(db.handle());
    ASSERT_TRUE(stats::sql::execute(db.handle(), "INSERT INTO t VALUES(2)"));
    EXPECT_TRUE(t.commit());
    EXPECT_FALSE(t.commit());
  }
  EXPECT_EQ(countOf(db.handle(), "t"), 1);
  // A second transaction on the same connection cannot begin.
  Transaction outer(db.handle());
  Transaction inner(db.handle());
  EXPECT_TRUE(outer.began());
  EXPECT_FALSE(inner.began());
  // The inner commit must fail too, or it would end the transaction that outer still holds.
  EXPECT_FALSE(inner.commit());
}

// The step to code points turns each code of 128..255 into its code page
// 437 character, and a migration never goes back a version.
TEST_F(SqlTest, TheCodePointStepTurnsEveryCodeAndNoStepGoesBack) {
  RawDatabase db(path("codes.db"));
  ASSERT_TRUE(stats::schema::migrate(db.handle(), 0, stats::kCodePointVersion - 1));
  std::string insert =
      "INSERT INTO lines(id, when_utc, mode, course_line, keys, errors, seconds, keys_per_minute,"
      " accuracy, wpm, words, ended, strikes) VALUES(1, 1700438400, 'sentence', 0, 128, 0, 9, 900,"
      " 100, 0, 1, 'done', 128);"
      "INSERT INTO strikes(line_id, seq, expected, typed, ms) VALUES";
  // seq keeps the original code less 128, so the check can recover it after the step has
  // overwritten the characters: code 132 is stored with seq 4, and 128 + 4 gives 132 again. All
  // 128 codes go in together because results overlap with codes: 225 (ß) becomes 223, itself the
  // code of a half block, so converting a row twice would show.
  for (int code = 128; code < 256; ++code)
    insert += (code == 128 ? " (1, " : ", (1, ") + std::to_string(code - 128) + ", " +
              std::to_string(code) + ", " + std::to_string(code) + ", 0)";
  ASSERT_TRUE(db.exec(insert)) << db.error();
  ASSERT_TRUE(
      stats::schema::migrate(db.handle(), stats::kCodePointVersion - 1, stats::kCodePointVersion));
  Statement s(db.handle(), "SELECT seq, expected, typed FROM strikes ORDER BY seq");
  int seen = 0;
  while (s.step()) {
    const auto code = static_cast<uint8_t>(128 + s.int64(0));
    SCOPED_TRACE(static_cast<int>(code));
    EXPECT_EQ(s.int64(1), static_cast<int64_t>(cp437::toUnicode(code)));
    EXPECT_EQ(s.int64(2), static_cast<int64_t>(cp437::toUnicode(code)));
    ++seen;
  }
  // Without this count, a loop that stopped early on an error would pass.
  EXPECT_EQ(seen, 128);

  EXPECT_FALSE(stats::schema::migrate(db.handle(), stats::kCodePointVersion, 1));
  EXPECT_EQ(db.integer("PRAGMA user_version"), stats::kCodePointVersion)
      << "a refused step back leaves the version";
}

// Each step of the schema from the version before it: a database left at
// every older version is brought to the newest by a tutor and keeps its
// lines.
TEST_F(SqlTest, EveryOlderSchemaIsBroughtToTheNewest) {
  for (int version = 0; version < stats::kSchemaVersion; ++version) {
    SCOPED_TRACE(version);
    const std::string file = path("v" + std::to_string(version) + ".db");
    {
      RawDatabase db(file);
      ASSERT_TRUE(stats::schema::migrate(db.handle(), 0, version));
    }
    const stats::LineRecord line = testsupport::lineOf({.sample = "a", .when = 1'700'438'400});
    {
      stats::Store store(file);
      store.recordLine(line);
      EXPECT_FALSE(store.failed()) << store.failure();
    }
    RawDatabase db(file);
    Statement v(db.handle(), "PRAGMA user_version");
    ASSERT_TRUE(v.step());
    EXPECT_EQ(v.integer(0), stats::kSchemaVersion);
    EXPECT_EQ(countOf(db.handle(), "lines"), 1);
    // The sample is a single character, so its line brings exactly one strike.
    EXPECT_EQ(countOf(db.handle(), "strikes"), 1);
  }
}

}  // namespace
