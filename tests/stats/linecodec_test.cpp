// The line codec against the store it describes: the tables the schema's
// steps make have the codec's columns, and values no line can hold are
// held at the ends of their fields.

#include "stats/linecodec.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>

#include "stats/store.h"
#include "support/line_record.h"
#include "support/raw_database.h"
#include "support/temp_folder.h"

namespace {

using namespace stats::linecodec;

std::map<std::string, std::string> columnTypes(testsupport::RawDatabase& db,
                                               const std::string& table) {
  std::map<std::string, std::string> out;
  for (const auto& row : db.rows("SELECT name, type FROM pragma_table_info('" + table + "')"))
    out[row.at(0)] = row.at(1);
  EXPECT_EQ(db.error(), "");
  return out;
}

TEST(LineCodec, TheLocalTablesHaveTheCodecsColumns) {
  const testsupport::TempFolder folder{"codec"};
  const std::string db = folder.file("vx.db");
  {
    stats::Store store(db);
    store.recordLine(testsupport::lineOf({.sample = "a", .when = 0, .seconds = 0}));
    ASSERT_FALSE(store.failed()) << store.failure();
  }
  testsupport::RawDatabase raw(db, testsupport::RawDatabase::Mode::readOnly);
  ASSERT_TRUE(raw.opened()) << raw.error();
  auto lines = columnTypes(raw, "lines");
  for (const Field& f : fields()) {
    if (!storedIn(f, Place::local)) continue;
    EXPECT_EQ(lines[f.name], f.sqliteType) << f.name;
  }
  auto strikes = columnTypes(raw, "strikes");
  for (const StrikeField& f : strikeFields()) EXPECT_EQ(strikes[f.name], f.sqliteType) << f.name;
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
