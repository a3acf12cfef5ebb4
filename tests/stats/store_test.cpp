#include "stats/store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using stats::KeyStrike;
using stats::LineEnd;
using stats::LineRecord;
using stats::Store;

constexpr int64_t kMonday = 1'700'438'400;  // 2023-11-20 00:00 UTC, a Monday

// A line typed as given: each typed character against the sample's, ms
// apart (the first key 0).
LineRecord lineOf(const std::string& sample, const std::string& typed, uint32_t ms, int64_t when,
                  LineEnd end = LineEnd::done) {
  LineRecord r;
  r.whenUtc = when;
  r.mode = "sentence";
  r.keys = static_cast<uint32_t>(sample.size());
  for (size_t i = 0; i < typed.size(); ++i) {
    const auto expected = i < sample.size() ? static_cast<uint8_t>(sample[i]) : uint8_t{0};
    r.strikes.push_back({expected, static_cast<uint8_t>(typed[i]), i == 0 ? 0u : ms});
    if (expected != static_cast<uint8_t>(typed[i])) ++r.errors;
  }
  r.seconds = ms * (typed.size() > 0 ? typed.size() - 1 : 0) / 1000.0;
  r.end = end;
  return r;
}

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/morvane-stats-XXXXXX";
    dir = mkdtemp(pattern);
  }
  void TearDown() override {
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add);
    std::filesystem::remove_all(dir);
  }
  std::string path(const std::string& name) const { return (dir / name).string(); }
  std::string read(const std::string& name) const {
    std::ifstream in(dir / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::vector<stats::StoredLine> all(const std::string& db) const {
    Store reader(db, Store::Access::read);
    std::vector<stats::StoredLine> lines;
    EXPECT_TRUE(reader.forEachLine([&](const stats::StoredLine& l) {
      lines.push_back(l);
      return true;
    }));
    EXPECT_FALSE(reader.failed()) << reader.failure();
    return lines;
  }
  // One value of a pragma, through a connection of the test's own.
  static std::string pragma(const std::string& db, const std::string& name) {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(db.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    std::string value;
    if (sqlite3_prepare_v2(raw, ("PRAGMA " + name).c_str(), -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
      value = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    sqlite3_finalize(s);
    sqlite3_close(raw);
    return value;
  }

  std::filesystem::path dir;
};

TEST(DatabasePath, NamedAfterTheRecordInItsDirectory) {
  const struct {
    const char* record;
    const char* db;
  } cases[] = {
      {"vx.rec", "vx.db"},
      {"/home/a/typing/vx.rec", "/home/a/typing/vx.db"},
      {"mine", "mine.db"},                       // no extension
      {"vx.db", "vx.db.db"},                     // never the record itself
      {"dir.d/record", "dir.d/record.db"},       // a dot in the directory only
      {"archive.tar.rec", "archive.tar.db"},     // only the last extension
      {".rec", ".rec.db"},                       // a hidden name is all stem
      {"notes.", "notes.db"},
  };
  for (const auto& c : cases) EXPECT_EQ(stats::databasePathFor(c.record), c.db) << c.record;
}

TEST(Calendar, DaysAndWeeksInUtc) {
  EXPECT_EQ(stats::dateText(stats::dayOf(kMonday)), "2023-11-20");
  EXPECT_EQ(stats::dateText(stats::dayOf(kMonday - 1)), "2023-11-19");
  EXPECT_EQ(stats::weekStart(kMonday), kMonday);
  EXPECT_EQ(stats::weekStart(kMonday + 6 * 86400 + 86399), kMonday);  // Sunday night
  EXPECT_EQ(stats::weekStart(kMonday - 1), kMonday - 7 * 86400);
  EXPECT_EQ(stats::dayOf(-1), -1);
}

TEST_F(StoreTest, LinesAndKeysComeBackWithTheirFigures) {
  const std::string db = path("vx.db");
  {
    Store store(db);
    LineRecord first = lineOf("the cat", "thr cat", 150, kMonday + 100);
    first.mode = "course";
    first.courseLine = 12;
    first.keysPerMinute = 280;
    first.accuracy = 85;
    first.wordsPerMinute = 56;
    first.words = 2;
    store.recordLine(first);
    store.recordLine(lineOf("a line", "a l", 90, kMonday + 200, LineEnd::escaped));
    store.recordLine(lineOf("skipped", "", 0, kMonday + 300, LineEnd::skipped));  // no key: not kept
    store.recordLine(lineOf("", "x", 0, kMonday + 400));  // overrun of an empty line
    EXPECT_FALSE(store.failed()) << store.failure();
  }
  const auto lines = all(db);
  ASSERT_EQ(lines.size(), 3u);
  const LineRecord& a = lines[0].line;
  EXPECT_EQ(a.whenUtc, kMonday + 100);
  EXPECT_EQ(a.mode, "course");
  EXPECT_EQ(a.courseLine, 12);
  EXPECT_EQ(a.keys, 7u);
  EXPECT_EQ(a.errors, 1u);
  EXPECT_DOUBLE_EQ(a.seconds, 0.9);
  EXPECT_EQ(a.keysPerMinute, 280u);
  EXPECT_EQ(a.accuracy, 85u);
  EXPECT_EQ(a.wordsPerMinute, 56u);
  EXPECT_EQ(a.words, 2u);
  EXPECT_EQ(a.end, LineEnd::done);
  ASSERT_EQ(a.strikes.size(), 7u);
  EXPECT_EQ(a.strikes[2].expected, 'e');
  EXPECT_EQ(a.strikes[2].typed, 'r');
  EXPECT_EQ(a.strikes[0].ms, 0u);
  EXPECT_EQ(a.strikes[6].ms, 150u);
  EXPECT_EQ(lines[1].line.end, LineEnd::escaped);
  EXPECT_EQ(lines[1].line.strikes.size(), 3u);
  EXPECT_EQ(lines[2].line.strikes[0].expected, 0);
  EXPECT_LT(lines[0].id, lines[1].id);
}

TEST_F(StoreTest, SchemaCarriesItsVersionAndUsesWal) {
  const std::string db = path("vx.db");
  Store store(db);
  EXPECT_TRUE(store.recentStrikes(10).empty());
  EXPECT_FALSE(std::filesystem::exists(db));  // made with the first line, not by reading
  store.recordLine(lineOf("ab", "ab", 100, kMonday));
  EXPECT_EQ(pragma(db, "user_version"), "2");
  EXPECT_EQ(pragma(db, "journal_mode"), "wal");
}

TEST_F(StoreTest, TwoTutorsOnOneDatabaseBothKeepEveryLine) {
  const std::string db = path("vx.db");
  constexpr int kLines = 150;
  auto tutor = [&](char letter) {
    Store store(db);
    for (int i = 0; i < kLines; ++i)
      store.recordLine(lineOf(std::string(20, letter), std::string(20, letter), 100, kMonday + i));
    EXPECT_FALSE(store.failed()) << store.failure();
  };
  std::thread one(tutor, 'a');
  std::thread two(tutor, 'b');
  one.join();
  two.join();
  const auto lines = all(db);
  ASSERT_EQ(lines.size(), 2u * kLines);
  int as = 0, bs = 0;
  for (const auto& l : lines) {
    ASSERT_EQ(l.line.strikes.size(), 20u);
    (l.line.strikes[0].typed == 'a' ? as : bs)++;
    for (const auto& k : l.line.strikes) EXPECT_EQ(k.typed, l.line.strikes[0].typed);
  }
  EXPECT_EQ(as, kLines);
  EXPECT_EQ(bs, kLines);
}

// Every way the database can fail: nothing thrown, the reason kept once,
// and whatever was in the database's place left as it was.
TEST_F(StoreTest, FailuresAreKeptNotThrown) {
  struct Case {
    const char* name;
    std::function<void(const std::string& db)> make;
    const char* reason;  // part of the warning
  };
  const std::vector<Case> cases = {
      {"corrupt", [](const std::string& db) { std::ofstream(db) << std::string(4096, 'x'); },
       "file is not a database"},
      {"directory", [](const std::string& db) { std::filesystem::create_directory(db); },
       "not a plain file"},
      {"newer", [](const std::string& db) {
         sqlite3* raw = nullptr;
         sqlite3_open(db.c_str(), &raw);
         sqlite3_exec(raw, "PRAGMA user_version=7", nullptr, nullptr, nullptr);
         sqlite3_close(raw);
       },
       "newer version"},
      {"foreign", [](const std::string& db) {
         sqlite3* raw = nullptr;
         sqlite3_open(db.c_str(), &raw);
         sqlite3_exec(raw, "CREATE TABLE notes(text)", nullptr, nullptr, nullptr);
         sqlite3_close(raw);
       },
       "not morvane's statistics"},
  };
  for (const auto& c : cases) {
    const std::string db = path(std::string(c.name) + ".db");
    c.make(db);
    const std::string before = std::filesystem::is_regular_file(db) ? read(std::string(c.name) + ".db") : "";
    Store store(db);
    EXPECT_NO_THROW(store.recordLine(lineOf("abc", "abc", 100, kMonday))) << c.name;
    EXPECT_NO_THROW(store.recordLine(lineOf("abc", "abd", 100, kMonday))) << c.name;
    EXPECT_TRUE(store.failed()) << c.name;
    EXPECT_EQ(store.warning().rfind("morvane: the statistics were not saved: ", 0), 0u) << c.name;
    EXPECT_NE(store.warning().find(c.reason), std::string::npos) << c.name << ": " << store.warning();
    EXPECT_NE(store.warning().find(db), std::string::npos) << c.name;
    EXPECT_EQ(store.warning().find('\n'), std::string::npos) << c.name;
    if (std::string(c.name) == "corrupt") {
      EXPECT_EQ(read(std::string(c.name) + ".db"), before);
    }
  }
}

TEST_F(StoreTest, LockedDatabaseGivesUpAfterTheWaitAndSaysSo) {
  const std::string db = path("vx.db");
  Store(db).recordLine(lineOf("ab", "ab", 100, kMonday));
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  {
    Store store(db, Store::Access::write, 50);
    store.recordLine(lineOf("cd", "cd", 100, kMonday));
    EXPECT_TRUE(store.failed());
    EXPECT_NE(store.warning().find("locked"), std::string::npos) << store.warning();
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    // Given up for the run: a later line does not stall on the lock again.
    store.recordLine(lineOf("ef", "ef", 100, kMonday));
  }
  sqlite3_close(other);
  EXPECT_EQ(all(db).size(), 1u);
}

TEST_F(StoreTest, ADirectoryThatCannotBeReached) {
  std::ofstream(path("plain")) << "a file where a directory should be";
  Store store(path("plain/vx.db"));
  EXPECT_NO_THROW(store.recordLine(lineOf("ab", "ab", 100, kMonday)));
  EXPECT_TRUE(store.failed());
  EXPECT_NE(store.warning().find("unable to open"), std::string::npos) << store.warning();
  EXPECT_EQ(read("plain"), "a file where a directory should be");
}

// A full disk, as a file size limit gives it: the lines before it stay, the
// database stays whole, and the failure is kept, not thrown.
TEST_F(StoreTest, AFullDiskKeepsTheLinesBeforeIt) {
  const std::string db = path("vx.db");
  Store(db).recordLine(lineOf("first", "first", 100, kMonday));
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = std::filesystem::file_size(db) + 96 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  int written = 0;
  std::string warning;
  {
    Store store(db);
    for (int i = 0; i < 400 && !store.failed(); ++i) {
      EXPECT_NO_THROW(store.recordLine(lineOf(std::string(78, 'x'), std::string(78, 'x'), 100, kMonday + i)));
      if (!store.failed()) ++written;
    }
    warning = store.warning();
  }
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldSignal);
  EXPECT_FALSE(warning.empty()) << "the limit was never reached";
  EXPECT_GT(written, 0);
  EXPECT_TRUE(warning.find("full") != std::string::npos || warning.find("I/O") != std::string::npos) << warning;
  const auto lines = all(db);
  EXPECT_EQ(lines.size(), static_cast<size_t>(1 + written));
  EXPECT_EQ(pragma(db, "integrity_check"), "ok");
}

TEST_F(StoreTest, UnwritableDirectory) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write any directory";
  std::filesystem::permissions(dir, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  Store store(path("vx.db"));
  EXPECT_NO_THROW(store.recordLine(lineOf("ab", "ab", 100, kMonday)));
  EXPECT_TRUE(store.failed());
  EXPECT_FALSE(std::filesystem::exists(path("vx.db")));
}

TEST_F(StoreTest, ReadingAMissingOrEmptyDatabaseIsNoStatisticsNotAFailure) {
  Store reader(path("none.db"), Store::Access::read);
  EXPECT_FALSE(reader.exists());
  EXPECT_FALSE(reader.opened());
  EXPECT_FALSE(reader.failed());
  EXPECT_EQ(reader.lineCount(), 0u);
  EXPECT_TRUE(reader.recentStrikes(10).empty());
  EXPECT_FALSE(std::filesystem::exists(path("none.db")));

  std::ofstream(path("empty.db")).flush();  // an empty file is an empty database
  Store empty(path("empty.db"), Store::Access::read);
  EXPECT_TRUE(empty.exists());
  EXPECT_EQ(empty.lineCount(), 0u);
  EXPECT_FALSE(empty.failed()) << empty.failure();
  // A tutor makes its schema in it with the first line.
  Store writer(path("empty.db"));
  writer.recordLine(lineOf("ab", "ab", 100, kMonday));
  EXPECT_FALSE(writer.failed()) << writer.failure();
  EXPECT_EQ(Store(path("empty.db"), Store::Access::read).lineCount(), 1u);
}

TEST_F(StoreTest, KeyFiguresOverTheLatestStrikesOfTheKeysCharacters) {
  const std::string db = path("vx.db");
  {
    Store store(db);
    // 400 old strikes of 't' struck right, then 200 of 'T' of which 50 wrong
    // (30 as 'r', 20 as 'y'), then 100 right 't' at 120 ms.
    store.recordLine(lineOf(std::string(400, 't'), std::string(400, 't'), 400, kMonday));
    std::string wrongT = std::string(150, 'T') + std::string(30, 'r') + std::string(20, 'y');
    store.recordLine(lineOf(std::string(200, 'T'), wrongT, 100, kMonday + 1));
    store.recordLine(lineOf(std::string(100, 't'), std::string(100, 't'), 120, kMonday + 2));
    // A pause of 5 s: right, but not in the mean time.
    store.recordLine(lineOf("tt", "tt", 5000, kMonday + 3));
  }
  Store reader(db, Store::Access::read);
  const auto f = reader.keyFigures({'t', 'T'}, 500);
  // The latest 500: 2 + 100 + 200 + 198 of the oldest line.
  EXPECT_EQ(f.strikes, 500u);
  EXPECT_EQ(f.errors, 50u);
  ASSERT_EQ(f.wrong.size(), 2u);
  EXPECT_EQ(f.wrong[0], (std::pair<char32_t, uint32_t>{'r', 30}));
  EXPECT_EQ(f.wrong[1], (std::pair<char32_t, uint32_t>{'y', 20}));
  // Right strikes with a time: 99 at 120, 149 at 100, 198 at 400 (the first
  // key of each line and the pause left out).
  EXPECT_EQ(f.meanMs, (99u * 120 + 149u * 100 + 198u * 400) / (99 + 149 + 198));
  const auto lower = reader.keyFigures({'t'}, 500);
  EXPECT_EQ(lower.strikes, 500u);
  EXPECT_EQ(lower.errors, 0u);
  EXPECT_EQ(reader.keyFigures({'q'}).strikes, 0u);
}

TEST_F(StoreTest, DaysWeeksAndRecentStrikes) {
  const std::string db = path("vx.db");
  {
    Store store(db);
    // Two weeks back (not in either week), the week before, and this week.
    store.recordLine(lineOf("abcd", "abcd", 1000, kMonday - 10 * 86400));
    LineRecord before = lineOf(std::string(60, 'a'), std::string(60, 'a'), 500, kMonday - 3 * 86400);
    before.seconds = 30;  // 60 keys in 30 s: 120 keys/min
    store.recordLine(before);
    LineRecord today1 = lineOf(std::string(100, 'b'), std::string(90, 'b') + std::string(10, 'x'), 200, kMonday + 3600);
    today1.seconds = 20;
    store.recordLine(today1);
    LineRecord today2 = lineOf(std::string(100, 'c'), std::string(100, 'c'), 200, kMonday + 7200);
    today2.seconds = 20;
    store.recordLine(today2);
    // An escaped line counts as a line and its keys, not in the speed.
    store.recordLine(lineOf("zzzz", "zz", 9000, kMonday + 8000, LineEnd::escaped));
  }
  Store reader(db, Store::Access::read);
  const auto days = reader.days(30);
  ASSERT_EQ(days.size(), 3u);
  EXPECT_EQ(stats::dateText(days[0].day), "2023-11-10");
  EXPECT_EQ(days[1].keysPerMinute, 120u);
  EXPECT_EQ(days[1].accuracy, 100u);
  EXPECT_EQ(days[2].lines, 3u);
  EXPECT_EQ(days[2].keysPerMinute, 300u);  // 200 keys in 40 s
  EXPECT_EQ(days[2].accuracy, 95u);        // 10 wrong of 200
  ASSERT_EQ(reader.days(2).size(), 2u);
  EXPECT_EQ(reader.days(2)[0].day, days[1].day);

  const auto t = reader.totals(kMonday + 86400);
  EXPECT_EQ(t.all.lines, 5u);
  EXPECT_EQ(t.all.strikes, 4u + 60 + 100 + 100 + 2);
  EXPECT_EQ(t.thisWeek.lines, 3u);
  EXPECT_EQ(t.thisWeek.keysPerMinute, 300u);
  EXPECT_EQ(t.thisWeek.accuracy, 95u);
  EXPECT_EQ(t.weekBefore.lines, 1u);
  EXPECT_EQ(t.weekBefore.keysPerMinute, 120u);

  const auto recent = reader.recentStrikes(3);
  ASSERT_EQ(recent.size(), 3u);
  EXPECT_EQ(recent[0].typed, 'c');  // oldest first: the last c, then the two z
  EXPECT_EQ(recent[1].typed, 'z');
  EXPECT_EQ(recent[2].typed, 'z');
  EXPECT_EQ(reader.recentStrikes(1000).size(), 266u);
}

TEST(SinkScopeTest, LinesGoToTheStoreOnlyWhileItIsSet) {
  struct Counting : stats::LineSink {
    void recordLine(const LineRecord&) noexcept override { ++count; }
    int count = 0;
  } sink;
  {
    stats::SinkScope scope(sink);
    stats::recordLine(LineRecord{});
  }
  stats::recordLine(LineRecord{});
  EXPECT_EQ(sink.count, 1);
}

}  // namespace

namespace {

// A database as version 1 left it: the same tables, the characters of the
// strikes as code page 437 codes.
void makeVersion1(const std::string& db) {
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &raw), SQLITE_OK);
  // ä (132) for ß (225), a half block (223), a (97), the no-break space (255).
  const char* sql =
      "UPDATE strikes SET expected = 132, typed = 225 WHERE seq = 0;"
      "UPDATE strikes SET expected = 223, typed = 223 WHERE seq = 1;"
      "UPDATE strikes SET expected = 97, typed = 255 WHERE seq = 2;"
      "PRAGMA user_version=1;";
  EXPECT_EQ(sqlite3_exec(raw, sql, nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(raw);
}

std::vector<std::pair<char32_t, char32_t>> charactersOf(const std::vector<KeyStrike>& strikes) {
  std::vector<std::pair<char32_t, char32_t>> out;
  for (const KeyStrike& k : strikes) out.emplace_back(k.expected, k.typed);
  return out;
}

}  // namespace

// The characters of a version-1 database are read as code points, and a
// tutor that writes to it turns them into code points once, with its version.
TEST_F(StoreTest, AVersion1DatabaseIsReadAndBroughtUpToDate) {
  const std::string db = path("vx.db");
  Store(db).recordLine(lineOf("xyz", "xyz", 100, kMonday));
  makeVersion1(db);
  const std::vector<std::pair<char32_t, char32_t>> want = {{U'ä', U'ß'}, {U'▀', U'▀'}, {U'a', U'\u00A0'}};

  {
    Store reader(db, Store::Access::read);
    EXPECT_EQ(charactersOf(reader.recentStrikes(10)), want);
    EXPECT_EQ(reader.keyFigures({U'ä'}).strikes, 1u);
    EXPECT_EQ(reader.keyFigures({U'▀'}).errors, 0u);
    EXPECT_FALSE(reader.failed()) << reader.failure();
  }
  EXPECT_EQ(pragma(db, "user_version"), "1") << "reading changes nothing";

  {
    Store tutor(db);
    LineRecord accent = lineOf("e", "e", 100, kMonday + 10);
    accent.strikes[0] = {U'é', U'é', 0};
    tutor.recordLine(accent);
    EXPECT_FALSE(tutor.failed()) << tutor.failure();
  }
  EXPECT_EQ(pragma(db, "user_version"), "2");
  Store reader(db, Store::Access::read);
  std::vector<std::pair<char32_t, char32_t>> after = want;
  after.emplace_back(U'é', U'é');
  EXPECT_EQ(charactersOf(reader.recentStrikes(10)), after);
  EXPECT_EQ(reader.keyFigures({U'ß'}).strikes, 0u) << "ß was typed, never expected";
  EXPECT_EQ(reader.keyFigures({U'ä'}).wrong,
            (std::vector<std::pair<char32_t, uint32_t>>{{U'ß', 1}}));
}
