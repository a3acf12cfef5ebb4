// The line codec against the store it describes: the tables the schema's
// steps make have the codec's columns, and values no line can hold are
// held at the ends of their fields.

#include "stats/linecodec.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>

#include "stats/store.h"

namespace {

using namespace stats::linecodec;

std::map<std::string, std::string> columnTypes(sqlite3* db, const std::string& table) {
  std::map<std::string, std::string> out;
  sqlite3_stmt* s = nullptr;
  const std::string sql = "SELECT name, type FROM pragma_table_info('" + table + "')";
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), SQLITE_OK);
  while (sqlite3_step(s) == SQLITE_ROW)
    out[reinterpret_cast<const char*>(sqlite3_column_text(s, 0))] =
        reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
  sqlite3_finalize(s);
  return out;
}

TEST(LineCodec, TheLocalTablesHaveTheCodecsColumns) {
  char pattern[] = "/tmp/morvane-codec-XXXXXX";
  const std::filesystem::path dir = ::mkdtemp(pattern);
  const std::string db = (dir / "vx.db").string();
  {
    stats::Store store(db);
    stats::LineRecord line;
    line.strikes = {{'a', 'a', 0}};
    store.recordLine(line);
    ASSERT_FALSE(store.failed()) << store.failure();
  }
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open_v2(db.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  auto lines = columnTypes(raw, "lines");
  for (const Field& f : fields()) {
    if (!storedIn(f, Place::local)) continue;
    EXPECT_EQ(lines[f.name], f.sqliteType) << f.name;
  }
  auto strikes = columnTypes(raw, "strikes");
  for (const StrikeField& f : strikeFields()) EXPECT_EQ(strikes[f.name], f.sqliteType) << f.name;
  sqlite3_close(raw);
  std::filesystem::remove_all(dir);
}

const Field& field(const std::string& name) {
  for (const Field& f : fields())
    if (f.name == name) return f;
  throw std::out_of_range(name);
}

// A damaged row or another program's figures: never a value that wraps
// round to another one.
TEST(LineCodec, ValuesBeyondAFieldAreHeldAtItsEnds) {
  const struct {
    const char* field;
    Value value;
    int64_t read;
  } cases[] = {
      {"keys", int64_t{-5}, 0},
      {"keys", int64_t{5'000'000'000}, std::numeric_limits<uint32_t>::max()},
      {"keys", std::string("12"), 0},
      {"errors", 7.9, 7},
      {"course_line", int64_t{3'000'000'000}, std::numeric_limits<int>::max()},
      {"course_line", int64_t{-3'000'000'000}, std::numeric_limits<int>::min()},
      {"when_utc", int64_t{-86'400}, -86'400},
  };
  for (const auto& c : cases) {
    stats::LineRecord line;
    field(c.field).set(line, c.value);
    const Value read = field(c.field).get(line);
    ASSERT_TRUE(std::holds_alternative<int64_t>(read)) << c.field;
    EXPECT_EQ(std::get<int64_t>(read), c.read) << c.field;
  }
}

}  // namespace
