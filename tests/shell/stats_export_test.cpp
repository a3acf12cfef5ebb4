// The line history exported as CSV and as JSON lines, parsed back.

#include "shell/export.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <variant>

#include "stats/store.h"

namespace {

// --- A small CSV reader (RFC 4180: quoted fields, doubled quotes, line
// breaks inside quotes).
std::vector<std::vector<std::string>> parseCsv(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  bool quoted = false, any = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
      any = true;
    } else if (c == ',') {
      row.push_back(field);
      field.clear();
    } else if (c == '\n') {
      row.push_back(field);
      rows.push_back(row);
      row.clear();
      field.clear();
      any = false;
    } else {
      field += c;
      any = true;
    }
  }
  EXPECT_FALSE(quoted) << "an open quote at the end";
  EXPECT_TRUE(row.empty() && field.empty() && !any) << "no line end after the last row";
  return rows;
}

// --- A small JSON reader: objects, arrays, strings, numbers.
struct Json;
using JsonObject = std::map<std::string, Json>;
using JsonArray = std::vector<Json>;
struct Json {
  std::variant<double, std::string, JsonArray, JsonObject> v;
  const std::string& str() const { return std::get<std::string>(v); }
  double num() const { return std::get<double>(v); }
  const JsonArray& arr() const { return std::get<JsonArray>(v); }
  const Json& operator[](const std::string& k) const { return std::get<JsonObject>(v).at(k); }
  size_t size() const { return std::get<JsonObject>(v).size(); }
};

class JsonReader {
 public:
  explicit JsonReader(const std::string& t) : t_(t) {}
  Json value() {
    skip();
    if (at('{')) return object();
    if (at('[')) return array();
    if (at('"')) return Json{string()};
    size_t end = i_;
    while (end < t_.size() && std::string("-+.0123456789eE").find(t_[end]) != std::string::npos) ++end;
    if (end == i_) throw std::runtime_error("bad value at " + std::to_string(i_));
    const double d = std::stod(t_.substr(i_, end - i_));
    i_ = end;
    return Json{d};
  }
  bool atEnd() {
    skip();
    return i_ == t_.size();
  }

 private:
  bool at(char c) const { return i_ < t_.size() && t_[i_] == c; }
  void expect(char c) {
    skip();
    if (!at(c)) throw std::runtime_error(std::string("expected ") + c + " at " + std::to_string(i_));
    ++i_;
  }
  void skip() {
    while (i_ < t_.size() && (t_[i_] == ' ')) ++i_;
  }
  Json object() {
    expect('{');
    JsonObject o;
    skip();
    if (at('}')) {
      ++i_;
      return Json{o};
    }
    for (;;) {
      skip();
      std::string k = string();
      expect(':');
      o.emplace(k, value());
      skip();
      if (at(',')) {
        ++i_;
        continue;
      }
      expect('}');
      return Json{o};
    }
  }
  Json array() {
    expect('[');
    JsonArray a;
    skip();
    if (at(']')) {
      ++i_;
      return Json{a};
    }
    for (;;) {
      a.push_back(value());
      skip();
      if (at(',')) {
        ++i_;
        continue;
      }
      expect(']');
      return Json{a};
    }
  }
  std::string string() {
    expect('"');
    std::string s;
    while (i_ < t_.size() && t_[i_] != '"') {
      const auto c = static_cast<unsigned char>(t_[i_++]);
      if (c < 32) throw std::runtime_error("raw control character in a string");
      if (c != '\\') {
        s += static_cast<char>(c);
        continue;
      }
      const char e = t_.at(i_++);
      switch (e) {
        case '"': s += '"'; break;
        case '\\': s += '\\'; break;
        case '/': s += '/'; break;
        case 'n': s += '\n'; break;
        case 'r': s += '\r'; break;
        case 't': s += '\t'; break;
        case 'u': {
          const long cp = std::stol(t_.substr(i_, 4), nullptr, 16);
          i_ += 4;
          if (cp >= 128) throw std::runtime_error("only ASCII escapes are expected");
          s += static_cast<char>(cp);
          break;
        }
        default: throw std::runtime_error("bad escape");
      }
    }
    expect('"');
    return s;
  }
  const std::string& t_;
  size_t i_ = 0;
};

constexpr int64_t kWhen = 1'700'000'000;  // 2023-11-14T22:13:20Z

class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/morvane-export-XXXXXX";
    dir = mkdtemp(pattern);
    record = (dir / "vx.rec").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Two lines: one with the characters a CSV or JSON writer must take care
  // of, one left with Esc; and a third without keys that is never stored.
  void fill() {
    stats::Store store((dir / "vx.db").string());
    stats::LineRecord a;
    a.whenUtc = kWhen;
    a.mode = "sentence";
    a.keys = 7;
    a.errors = 2;
    a.seconds = 1.25;
    a.keysPerMinute = 288;
    a.accuracy = 66;
    a.wordsPerMinute = 96;
    a.words = 2;
    // Sample `a,"b\` then a tab and a CP437 é (130); typed with two wrong.
    const std::string sample = "a,\"b\\\t\x82";
    const std::string typed = "a;\"b\\ \x82";
    for (size_t i = 0; i < sample.size(); ++i)
      a.strikes.push_back({static_cast<uint8_t>(sample[i]), static_cast<uint8_t>(typed[i]),
                           static_cast<uint32_t>(i * 100)});
    store.recordLine(a);
    stats::LineRecord b;
    b.whenUtc = kWhen + 61;
    b.mode = "course";
    b.courseLine = 7;
    b.keys = 20;
    b.seconds = 0.5;
    b.end = stats::LineEnd::escaped;
    b.strikes = {{'x', 'x', 0}, {'y', 'y', 210}};
    store.recordLine(b);
    ASSERT_FALSE(store.failed()) << store.failure();
  }

  // Runs the export with standard output and standard error captured.
  int exportAs(const std::string& format, const std::vector<std::string>& args) {
    std::stringstream o, e;
    auto* oldOut = std::cout.rdbuf(o.rdbuf());
    auto* oldErr = std::cerr.rdbuf(e.rdbuf());
    const int status = runExport(format, args);
    std::cout.rdbuf(oldOut);
    std::cerr.rdbuf(oldErr);
    out = o.str();
    err = e.str();
    return status;
  }

  std::filesystem::path dir;
  std::string record;
  std::string out, err;
};

TEST_F(ExportTest, CsvHasAHeaderAndReadsBack) {
  fill();
  ASSERT_EQ(exportAs("csv", {record}), 0) << err;
  EXPECT_EQ(err, "");
  const auto rows = parseCsv(out);
  ASSERT_EQ(rows.size(), 3u) << out;
  const std::vector<std::string> header = {"line", "when", "mode", "course_line", "keys", "errors",
                                           "seconds", "keys_per_minute", "accuracy", "wpm", "wpm5",
                                           "words", "ended", "expected", "typed", "ms"};
  EXPECT_EQ(rows[0], header);
  const std::vector<std::string> first = {"1", "2023-11-14T22:13:20Z", "sentence", "0", "7", "2", "1.250",
                                          "288", "66", "96", "57", "2", "done", "a,\"b\\\t\xC3\xA9",
                                          "a;\"b\\ \xC3\xA9", "0 100 200 300 400 500 600"};
  EXPECT_EQ(rows[1], first);
  const std::vector<std::string> second = {"2", "2023-11-14T22:14:21Z", "course", "7", "20", "0", "0.500",
                                           "0", "0", "0", "0", "0", "escaped", "xy", "xy", "0 210"};
  EXPECT_EQ(rows[2], second);
}

TEST_F(ExportTest, JsonIsOneObjectALineAndReadsBack) {
  fill();
  ASSERT_EQ(exportAs("json", {record}), 0) << err;
  std::istringstream lines(out);
  std::vector<Json> objects;
  for (std::string line; std::getline(lines, line);) {
    JsonReader reader(line);
    objects.push_back(reader.value());
    EXPECT_TRUE(reader.atEnd()) << line;
  }
  ASSERT_EQ(objects.size(), 2u) << out;
  const Json& a = objects[0];
  EXPECT_EQ(a["line"].num(), 1);
  EXPECT_EQ(a["when"].str(), "2023-11-14T22:13:20Z");
  EXPECT_EQ(a["mode"].str(), "sentence");
  EXPECT_EQ(a["keys"].num(), 7);
  EXPECT_EQ(a["errors"].num(), 2);
  EXPECT_DOUBLE_EQ(a["seconds"].num(), 1.25);
  EXPECT_EQ(a["keys_per_minute"].num(), 288);
  EXPECT_EQ(a["accuracy"].num(), 66);
  EXPECT_EQ(a["wpm"].num(), 96);
  EXPECT_EQ(a["wpm5"].num(), 57);
  EXPECT_EQ(a["ended"].str(), "done");
  const auto& k = a["strikes"].arr();
  ASSERT_EQ(k.size(), 7u);
  EXPECT_EQ(k[1]["expected"].str(), ",");
  EXPECT_EQ(k[1]["typed"].str(), ";");
  EXPECT_EQ(k[2]["expected"].str(), "\"");
  EXPECT_EQ(k[4]["expected"].str(), "\\");
  EXPECT_EQ(k[5]["expected"].str(), "\t");
  EXPECT_EQ(k[5]["typed"].str(), " ");
  EXPECT_EQ(k[6]["typed"].str(), "\xC3\xA9");
  EXPECT_EQ(k[6]["ms"].num(), 600);
  EXPECT_EQ(objects[1]["course_line"].num(), 7);
  EXPECT_EQ(objects[1]["ended"].str(), "escaped");
  EXPECT_EQ(objects[1]["strikes"].arr().size(), 2u);
}

// The standard words a minute: keys a minute over five, truncated, in the
// column after the tutor's own WPM and in the JSON object alike. `fff jjj`
// at 482 keys a minute is 123 of the tutor's words but 96 standard ones.
TEST(ExportStandardWpm, IsKeysPerMinuteOverFiveTruncated) {
  const struct {
    uint32_t keysPerMinute, wordsPerMinute;
    std::string wpm5;
  } cases[] = {{0, 0, "0"}, {4, 1, "0"}, {5, 1, "1"}, {482, 123, "96"}, {999, 200, "199"},
               {4294967295u, 4294967295u, "858993459"}};
  const std::vector<std::string> header = parseCsv(csvHeader()).at(0);
  const auto column = std::find(header.begin(), header.end(), "wpm5") - header.begin();
  ASSERT_LT(column, static_cast<long>(header.size()));
  ASSERT_EQ(header.at(column - 1), "wpm");
  for (const auto& c : cases) {
    stats::StoredLine line;
    line.id = 1;
    line.line.mode = "sentence";
    line.line.keys = 7;
    line.line.keysPerMinute = c.keysPerMinute;
    line.line.wordsPerMinute = c.wordsPerMinute;
    const auto rows = parseCsv(csvRow(line));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at(column), c.wpm5) << c.keysPerMinute;
    EXPECT_EQ(rows[0].at(column - 1), std::to_string(c.wordsPerMinute));
    const std::string object = jsonRow(line);
    JsonReader reader(object);
    EXPECT_EQ(std::to_string(static_cast<uint64_t>(reader.value()["wpm5"].num())), c.wpm5)
        << c.keysPerMinute;
  }
}

TEST_F(ExportTest, NoDatabaseIsAFailureAnEmptyOneTheHeaderAlone) {
  EXPECT_EQ(exportAs("csv", {record}), 1);
  EXPECT_EQ(out, "");
  EXPECT_NE(err.find("no statistics yet"), std::string::npos) << err;
  EXPECT_NE(err.find((dir / "vx.db").string()), std::string::npos) << err;
  EXPECT_FALSE(std::filesystem::exists(dir / "vx.db"));  // the export makes none

  fill();
  sqlite3* db = nullptr;
  sqlite3_open((dir / "vx.db").c_str(), &db);
  sqlite3_exec(db, "DELETE FROM strikes; DELETE FROM lines;", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  EXPECT_EQ(exportAs("csv", {record}), 0) << err;
  EXPECT_EQ(out, csvHeader());
  EXPECT_EQ(exportAs("json", {record}), 0) << err;
  EXPECT_EQ(out, "");
}

TEST_F(ExportTest, AnUnreadableDatabaseFailsWithItsReason) {
  std::ofstream(dir / "vx.db") << std::string(2048, 'z');
  EXPECT_EQ(exportAs("json", {record}), 1);
  EXPECT_EQ(out, "");
  EXPECT_NE(err.find("file is not a database"), std::string::npos) << err;
}

TEST_F(ExportTest, TheDefaultRecordIsVxRecInTheCurrentDirectory) {
  fill();
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  const int status = exportAs("csv", {});
  std::filesystem::current_path(old);
  EXPECT_EQ(status, 0) << err;
  EXPECT_EQ(parseCsv(out).size(), 3u);
}

TEST_F(ExportTest, AFailedWriteEndsWithStatusOne) {
  fill();
  std::fflush(stdout);
  const int saved = dup(1);
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  dup2(full, 1);
  std::stringstream e;
  auto* oldErr = std::cerr.rdbuf(e.rdbuf());
  const int status = runExport("csv", {record});
  std::cout.clear();
  std::clearerr(stdout);
  std::cerr.rdbuf(oldErr);
  dup2(saved, 1);
  close(full);
  close(saved);
  EXPECT_EQ(status, 1);
  EXPECT_NE(e.str().find("can not write to standard output"), std::string::npos) << e.str();
}

}  // namespace
