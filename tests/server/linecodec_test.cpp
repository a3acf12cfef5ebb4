// A line on its whole way: typed in the tutor, kept in the local store,
// read by the outbox, sent, kept on the class server and read back by the
// server export and the class report, each field as it left; and both
// stores' tables as the line codec lists them.

#include "stats/linecodec.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>

#include "base/charset.h"
#include "base/cp437.h"
#include "classroom/classreport.h"
#include "classroom/outbox.h"
#include "classroom/sender.h"
#include "console/scripted.h"
#include "pgcluster.h"
#include "shell/classscreen.h"
#include "shell/export.h"
#include "shell/program.h"
#include "stats/store.h"
#include "support/line_record.h"
#include "support/raw_database.h"
#include "support/screen_expect.h"
#include "support/scripted_keys.h"
#include "support/small_keyboard.h"
#include "support/temp_folder.h"

namespace {

using namespace std::chrono_literals;
using pgtest::PgCluster;

// The small keyboard with σ, й and é (and their capitals) in place of w, x
// and y, and w in place of z.
std::string lettersTemplate() {
  std::string keys = kSmallTemplate;
  const std::string wxyz = "119 87 3 120 88 3 121 89 6 122 90 4";
  keys.replace(keys.find(wxyz), wxyz.size(),
               "U+03C3 U+03A3 3 U+0439 U+0419 3 U+00E9 U+00C9 6 119 87 4");
  return keys;
}

const std::u32string kSample = U"σσσσσ ййййй ééééé";
// The second key of each letter's run struck wrong.
std::u32string typedText() {
  std::u32string t = kSample;
  for (const size_t i : {1u, 7u, 13u}) t[i] = U'a';
  return t;
}

std::string utf8Of(const std::u32string& text) {
  std::string out;
  for (const char32_t c : text) cp437::appendUtf8(out, c);
  return out;
}

std::u32string expectedOf(const stats::LineRecord& r) {
  std::u32string s;
  for (const auto& k : r.strikes) s += k.expected;
  return s;
}
std::u32string typedOf(const stats::LineRecord& r) {
  std::u32string s;
  for (const auto& k : r.strikes) s += k.typed;
  return s;
}

std::vector<stats::ServerLine> serverLines(PgCluster& cluster, const std::string& db) {
  stats::PgConnection c;
  EXPECT_TRUE(c.connect(cluster.conninfo(db, "teacher"))) << c.error();
  std::vector<stats::ServerLine> out;
  std::string error;
  EXPECT_TRUE(stats::forEachServerLine(
      c,
      [&](const stats::ServerLine& l) {
        out.push_back(l);
        return true;
      },
      error))
      << error;
  return out;
}

// The fields of a CSV row without its quotes (none of these rows has a
// comma inside a field).
std::vector<std::string> csvFields(const std::string& row) {
  std::vector<std::string> out(1);
  for (const char c : row) {
    if (c == ',')
      out.emplace_back();
    else if (c != '"' && c != '\n')
      out.back() += c;
  }
  return out;
}

size_t csvColumn(const std::string& header, const std::string& name) {
  const auto names = csvFields(header);
  const auto at = std::find(names.begin(), names.end(), name);
  EXPECT_NE(at, names.end()) << name;
  return static_cast<size_t>(at - names.begin());
}

// The text of one JSON string member of a row of ours (no escapes in it).
std::string jsonMember(const std::string& row, const std::string& name) {
  const std::string key = "\"" + name + "\":\"";
  const size_t at = row.find(key);
  if (at == std::string::npos) return "<none>";
  const size_t from = at + key.size();
  return row.substr(from, row.find('"', from) - from);
}

TEST(LineCodec, GreekCyrillicAndLatinLettersTypedReachTheServerAndComeBackWhole) {
  PgCluster* cluster = PgCluster::get();
  ASSERT_NE(cluster, nullptr);
  const std::string db = cluster->freshDatabase();
  testsupport::TempFolder dir{"codec"};
  dir.write("gr.key", lettersTemplate());
  dir.write("vx.txt", utf8Of(kSample) + "\n");
  dir.write("vxcourse.txt", "first course line\n");
  {
    ScriptedConsole console;
    ScriptedPlatform& keys = console.script();
    toMenu(keys).key('3');
    // The tutor's codes for the letters are known once it has loaded the
    // keyboard, as the line is shown.
    keys.action([&keys] {
      for (const char32_t c : typedText()) keys.key(*charset::fromCodePoint(c), 150);
      keys.key(' ').key(kEsc);
      exitFromMenu(keys);
    });
    const ProgramResult r = runTutor(
        {dir.file("vx.txt"), dir.file("vxcourse.txt"), dir.file("gr.key"), dir.file("vx.rec")}, 0,
        {cluster->conninfo(db, "alice"), "4b"});
    ASSERT_EQ(r.status, 0) << r.message;
  }
  // A line the run's end could not wait for (a busy machine) goes now, as
  // the next run would send it.
  stats::LocalOutbox outbox(dir.file("vx.db"));
  stats::LineSender sender(cluster->conninfo(db, "alice"), "4b", outbox);
  ASSERT_TRUE(sender.drain(10s)) << sender.reason();
  stats::Store local(dir.file("vx.db"), stats::Store::Access::read);
  std::vector<stats::StoredLine> kept;
  local.forEachLine([&](const stats::StoredLine& l) {
    kept.push_back(l);
    return true;
  });
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(expectedOf(kept[0].line), kSample);
  EXPECT_EQ(typedOf(kept[0].line), typedText());

  const auto lines = serverLines(*cluster, db);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].learner, "alice");
  EXPECT_EQ(expectedOf(lines[0].line), kSample);
  EXPECT_EQ(typedOf(lines[0].line), typedText());
  // The server export writes the letters as the person typed them.
  const std::string header = csvServerHeader(), row = csvServerRow(lines[0]);
  EXPECT_EQ(csvFields(row)[csvColumn(header, "expected")], utf8Of(kSample)) << row;
  EXPECT_EQ(csvFields(row)[csvColumn(header, "typed")], utf8Of(typedText())) << row;
  const std::string json = jsonServerRow(lines[0]);
  for (const char* letter : {"σ", "й", "é"})
    EXPECT_NE(json.find(std::string("{\"expected\":\"") + letter + "\",\"typed\":\"a\""),
              std::string::npos)
        << letter << " in " << json;

  // The class report's weakest keys: each letter missed once in five, the
  // lower code point first.
  stats::PgConnection teacher;
  ASSERT_TRUE(teacher.connect(cluster->conninfo(db, "teacher"))) << teacher.error();
  const stats::ClassReport report = stats::readClassReport(teacher, "4b", 1'700'000'000);
  ASSERT_TRUE(report.ok) << report.error;
  ASSERT_EQ(report.rows.size(), 1u);
  EXPECT_EQ(report.rows[0].weakKeys, (std::vector<uint32_t>{U'é', U'σ', U'й'}));
  ScriptedConsole console;
  std::string shown;
  console.script().action([&] { shown = testsupport::text(62, 4, 5); });
  console.script().key('q');
  EXPECT_EQ(runClassReport(cluster->conninfo(db, "teacher"), "4b").status, 0);
  EXPECT_EQ(shown, "éσй  ");
}

// What each store holds as a line's end, read straight from its table.
std::string localEnd(const std::string& db) {
  const auto rows = testsupport::RawDatabase(db, testsupport::RawDatabase::Mode::readOnly)
                        .rows("SELECT ended FROM lines");
  return rows.empty() ? "<none>" : rows.front().at(0);
}

// Each way a line ends, on every path a line takes: the local store, its
// export, the outbox, the server and the server export, read back as the
// same end and written as the same word.
TEST(LineCodec, EveryLineEndRoundTripsOnEveryPath) {
  PgCluster* cluster = PgCluster::get();
  ASSERT_NE(cluster, nullptr);
  const struct {
    stats::LineEnd end;
    std::string text;
  } cases[] = {
      {stats::LineEnd::done, "done"},
      {stats::LineEnd::escaped, "escaped"},
      {stats::LineEnd::skipped, "skipped"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(stats::endText(c.end), c.text);
    EXPECT_EQ(stats::endOf(c.text), c.end);
    const std::string db = cluster->freshDatabase();
    testsupport::TempFolder dir{"codec"};
    const stats::LineRecord line = testsupport::lineOf(
        {.sample = "aσ", .typed = "aй", .ms = 120, .end = c.end, .seconds = 0.5});
    {
      stats::Store store(dir.file("vx.db"));
      store.recordLine(line);
      ASSERT_FALSE(store.failed()) << store.failure();
    }
    EXPECT_EQ(localEnd(dir.file("vx.db")), c.text);

    stats::Store local(dir.file("vx.db"), stats::Store::Access::read);
    std::vector<stats::StoredLine> kept;
    local.forEachLine([&](const stats::StoredLine& l) {
      kept.push_back(l);
      return true;
    });
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].line.end, c.end);
    EXPECT_EQ(csvFields(csvRow(kept[0]))[csvColumn(csvHeader(), "ended")], c.text);
    EXPECT_EQ(jsonMember(jsonRow(kept[0]), "ended"), c.text);

    stats::LocalOutbox outbox(dir.file("vx.db"));
    const auto waiting = outbox.unsentLines(10);
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting[0].line.end, c.end);
    EXPECT_EQ(typedOf(waiting[0].line), U"aй");

    stats::LineSender sender(cluster->conninfo(db, "alice"), "4b", outbox);
    ASSERT_TRUE(sender.drain(10s)) << sender.reason();
    stats::PgResult onServer = cluster->admin(db, "SELECT ended FROM morvane.lines");
    ASSERT_EQ(onServer.rows(), 1);
    EXPECT_EQ(onServer.text(0, 0), c.text);

    const auto lines = serverLines(*cluster, db);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].line.end, c.end);
    EXPECT_EQ(typedOf(lines[0].line), U"aй");
    EXPECT_EQ(csvFields(csvServerRow(lines[0]))[csvColumn(csvServerHeader(), "ended")], c.text);
    EXPECT_EQ(jsonMember(jsonServerRow(lines[0]), "ended"), c.text);
  }
}

// The server's table after every step of the schema has the columns the
// codec sends and reads, of the codec's types.
TEST(LineCodec, TheServersTableHasTheCodecsColumns) {
  PgCluster* cluster = PgCluster::get();
  ASSERT_NE(cluster, nullptr);
  const std::string db = cluster->freshDatabase();
  stats::PgResult r = cluster->admin(
      db,
      "SELECT column_name, CASE WHEN data_type = 'ARRAY' THEN substr(udt_name, 2) || '[]'"
      " ELSE data_type END FROM information_schema.columns"
      " WHERE table_schema = 'morvane' AND table_name = 'lines'");
  std::map<std::string, std::string> types;
  for (int i = 0; i < r.rows(); ++i) types[r.text(i, 0)] = r.text(i, 1);
  using namespace stats::linecodec;
  for (const Field& f : fields()) {
    if (!storedIn(f, Place::server)) continue;
    EXPECT_EQ(types[f.name], f.serverType) << f.name;
  }
  for (const StrikeField& f : strikeFields()) {
    const std::string type = types[f.name];
    // information_schema names the element type as the server keeps it (int4).
    EXPECT_EQ(type == "int4[]" ? std::string("integer[]") : type, f.serverType) << f.name;
  }
}

}  // namespace
