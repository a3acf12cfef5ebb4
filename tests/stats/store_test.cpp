#include "stats/store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "stats/plainfile.h"
#include "stats/schema.h"
#include "support/line_record.h"
#include "support/raw_database.h"
#include "support/temp_folder.h"

namespace {

using stats::KeyStrike;
using stats::LineEnd;
using stats::LineRecord;
using stats::Store;
using testsupport::RawDatabase;

constexpr int64_t kMonday = 1'700'438'400;  // 2023-11-20 00:00 UTC, a Monday

// A line typed as given: each typed character against the sample's, ms
// apart (the first key 0).
LineRecord lineOf(const std::string& sample, const std::string& typed, uint32_t ms, int64_t when,
                  LineEnd end = LineEnd::done) {
  return testsupport::lineOf(
      {.sample = sample, .typed = typed, .ms = ms, .when = when, .end = end});
}

class StoreTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return folder.file(name); }
  std::string read(const std::string& name) const { return folder.read(name); }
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
    return RawDatabase(db, RawDatabase::Mode::readOnly).value("PRAGMA " + name);
  }

  testsupport::TempFolder folder{"stats"};
  const std::filesystem::path dir = folder.path();
};

TEST(DatabasePath, NamedAfterTheRecordInItsDirectory) {
  const struct {
    const char* record;
    const char* db;
  } cases[] = {
      {"vx.rec", "vx.db"},
      {"/home/a/typing/vx.rec", "/home/a/typing/vx.db"},
      {"mine", "mine.db"},                    // no extension
      {"vx.db", "vx.db.db"},                  // never the record itself
      {"dir.d/record", "dir.d/record.db"},    // a dot in the directory only
      {"archive.tar.rec", "archive.tar.db"},  // only the last extension
      {".rec", ".rec.db"},                    // a hidden name is all stem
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
    store.recordLine(
        lineOf("skipped", "", 0, kMonday + 300, LineEnd::skipped));  // no key: not kept
    store.recordLine(lineOf("", "x", 0, kMonday + 400));             // overrun of an empty line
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
  EXPECT_EQ(pragma(db, "user_version"), std::to_string(stats::kSchemaVersion));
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
      {"newer", [](const std::string& db) { RawDatabase(db).exec("PRAGMA user_version=7"); },
       "newer version"},
      {"a version below 0",
       [](const std::string& db) {
         RawDatabase(db).exec("CREATE TABLE lines(id); PRAGMA user_version=-1");
       },
       "is damaged: its version is -1"},
      {"foreign", [](const std::string& db) { RawDatabase(db).exec("CREATE TABLE notes(text)"); },
       "not morvane's statistics"},
  };
  for (const auto& c : cases) {
    const std::string db = path(std::string(c.name) + ".db");
    c.make(db);
    const std::string before =
        std::filesystem::is_regular_file(db) ? read(std::string(c.name) + ".db") : "";
    Store store(db);
    EXPECT_NO_THROW(store.recordLine(lineOf("abc", "abc", 100, kMonday))) << c.name;
    EXPECT_NO_THROW(store.recordLine(lineOf("abc", "abd", 100, kMonday))) << c.name;
    EXPECT_TRUE(store.failed()) << c.name;
    EXPECT_EQ(store.warning().rfind("morvane: the statistics were not saved: ", 0), 0u) << c.name;
    EXPECT_NE(store.warning().find(c.reason), std::string::npos)
        << c.name << ": " << store.warning();
    EXPECT_NE(store.warning().find(db), std::string::npos) << c.name;
    EXPECT_EQ(store.warning().find('\n'), std::string::npos) << c.name;
    if (std::string(c.name) == "corrupt") {
      EXPECT_EQ(read(std::string(c.name) + ".db"), before);
    }
  }
}

// Another program holds the database while a line ends: the line waits and
// goes in with the next, nothing lost and nothing said.
TEST_F(StoreTest, ALineEndingWhileTheDatabaseIsHeldIsWrittenWithTheNext) {
  const std::string db = path("vx.db");
  Store(db).recordLine(lineOf("ab", "ab", 100, kMonday));
  RawDatabase other(db);
  ASSERT_TRUE(other.opened()) << other.error();
  {
    Store store(db, Store::Access::write, 50);
    store.recordLine(lineOf("cd", "cd", 100, kMonday + 1));
    ASSERT_TRUE(other.exec("BEGIN EXCLUSIVE")) << other.error();
    store.recordLine(lineOf("ef", "ef", 100, kMonday + 2));
    store.recordLine(lineOf("gh", "gh", 100, kMonday + 3));
    EXPECT_FALSE(store.failed()) << store.failure();
    other.exec("COMMIT");
    store.recordLine(lineOf("ij", "ij", 100, kMonday + 4));
    EXPECT_FALSE(store.failed()) << store.failure();
    EXPECT_EQ(all(db).size(), 5u);  // written with the line after the lock, not at the end
    store.recordLine(lineOf("kl", "kl", 100, kMonday + 5));
    EXPECT_EQ(store.warning(), "");
  }
  other.close();
  const auto lines = all(db);
  ASSERT_EQ(lines.size(), 6u);
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].line.whenUtc, kMonday + static_cast<int64_t>(i)) << i;
    EXPECT_EQ(lines[i].line.strikes.size(), 2u) << i;
  }
}

// Held to the end of the run: one last try, then the lines lost are said.
TEST_F(StoreTest, ADatabaseHeldToTheEndSaysHowManyLinesWereNotSaved) {
  const std::string db = path("vx.db");
  Store(db).recordLine(lineOf("ab", "ab", 100, kMonday));
  RawDatabase other(db);
  ASSERT_TRUE(other.exec("BEGIN EXCLUSIVE")) << other.error();
  std::string warning;
  {
    Store store(db, Store::Access::write, 50);
    store.recordLine(lineOf("cd", "cd", 100, kMonday + 1));
    store.recordLine(lineOf("ef", "ef", 100, kMonday + 2));
    EXPECT_FALSE(store.failed());
    store.finish();
    EXPECT_TRUE(store.failed());
    warning = store.warning();
  }
  other.exec("COMMIT");
  other.close();
  EXPECT_NE(warning.find("locked: 2 lines were not saved"), std::string::npos) << warning;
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
      EXPECT_NO_THROW(
          store.recordLine(lineOf(std::string(78, 'x'), std::string(78, 'x'), 100, kMonday + i)));
      if (!store.failed()) ++written;
    }
    warning = store.warning();
  }
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldSignal);
  EXPECT_FALSE(warning.empty()) << "the limit was never reached";
  EXPECT_GT(written, 0);
  EXPECT_TRUE(warning.find("full") != std::string::npos || warning.find("I/O") != std::string::npos)
      << warning;
  const auto lines = all(db);
  EXPECT_EQ(lines.size(), static_cast<size_t>(1 + written));
  EXPECT_EQ(pragma(db, "integrity_check"), "ok");
}

TEST_F(StoreTest, UnwritableDirectory) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write any directory";
  std::filesystem::permissions(
      dir, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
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
    LineRecord before =
        lineOf(std::string(60, 'a'), std::string(60, 'a'), 500, kMonday - 3 * 86400);
    before.seconds = 30;  // 60 keys in 30 s: 120 keys/min
    store.recordLine(before);
    LineRecord today1 = lineOf(std::string(100, 'b'), std::string(90, 'b') + std::string(10, 'x'),
                               200, kMonday + 3600);
    today1.seconds = 20;
    store.recordLine(today1);
    LineRecord today2 = lineOf(std::string(100, 'c'), std::string(100, 'c'), 200, kMonday + 7200);
    today2.seconds = 20;
    store.recordLine(today2);
    // An escaped line counts as a line and its keys, not in the speed.
    store.recordLine(lineOf("zzzz", "zz", 9000, kMonday + 8000, LineEnd::escaped));
  }
  Store reader(db, Store::Access::read);
  const auto days = reader.days(30, kMonday + 86400);
  ASSERT_EQ(days.size(), 3u);
  EXPECT_EQ(stats::dateText(days[0].day), "2023-11-10");
  EXPECT_EQ(days[1].keysPerMinute, 120u);
  EXPECT_EQ(days[1].accuracy, 100u);
  EXPECT_EQ(days[2].lines, 3u);
  EXPECT_EQ(days[2].keysPerMinute, 300u);  // 200 keys in 40 s
  EXPECT_EQ(days[2].accuracy, 95u);        // 10 wrong of 200
  ASSERT_EQ(reader.days(2, kMonday + 86400).size(), 2u);
  EXPECT_EQ(reader.days(2, kMonday + 86400)[0].day, days[1].day);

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

// A pipe or a device in the place of the database or of a file beside it:
// refused at once with a reason, by the tutor and by the readers alike,
// never waited on.
TEST_F(StoreTest, APipeOrADeviceInTheDatabasesPlaceIsRefusedAtOnce) {
  struct Case {
    const char* suffix;  // which file of the database
    bool device;         // /dev/null through a link, else a FIFO
  } cases[] = {{"", false},         {"-wal", false}, {"-shm", false},
               {"-journal", false}, {"", true},      {"-wal", true}};
  for (const auto& c : cases) {
    for (const auto access : {Store::Access::read, Store::Access::write}) {
      SCOPED_TRACE(std::string(c.suffix) + (c.device ? " device" : " fifo") +
                   (access == Store::Access::read ? " read" : " write"));
      std::filesystem::remove_all(dir);
      std::filesystem::create_directory(dir);
      const std::string db = path("vx.db");
      if (*c.suffix != '\0') Store(db).recordLine(lineOf("ab", "ab", 100, kMonday));
      const std::string odd = db + c.suffix;
      std::filesystem::remove(odd);
      if (c.device) {
        std::filesystem::create_symlink("/dev/null", odd);
      } else {
        ASSERT_EQ(mkfifo(odd.c_str(), 0600), 0);
      }
      auto attempt = std::async(std::launch::async, [&] {
        Store store(db, access);
        store.recordLine(lineOf("cd", "cd", 100, kMonday));
        const bool opened = store.opened();
        return std::make_pair(opened, store.failure());
      });
      if (attempt.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << "the store waits on " << odd;
        // Lets the open go on, so that the test can end.
        const int fd = ::open(odd.c_str(), O_RDWR | O_NONBLOCK);
        attempt.wait();
        ::close(fd);
        continue;
      }
      const auto [opened, warning] = attempt.get();
      EXPECT_FALSE(opened);
      EXPECT_NE(warning.find("not a plain file"), std::string::npos) << warning;
    }
  }
}

// Each file of the database is looked at before the open, and each names
// itself in the reason.
TEST_F(StoreTest, EachFileBesideTheDatabaseIsLookedAtBeforeTheOpen) {
  const std::string db = path("vx.db");
  EXPECT_EQ(stats::notPlainFile(db), "") << "none there yet";
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    SCOPED_TRACE(suffix);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
    ASSERT_EQ(mkfifo((db + suffix).c_str(), 0600), 0);
    EXPECT_EQ(stats::notPlainFile(db),
              *suffix == '\0' ? std::string("it is not a plain file")
                              : std::string("its ") + suffix + " file is not a plain file");
  }
}

// The same refusal where a pipe takes the file's place between the check
// and the open: SQLite's own open does not wait either.
TEST_F(StoreTest, EveryOpenOfTheDatabaseRefusesAPipeWithoutWaiting) {
  // The first store to open sees to it for every open after it.
  Store(path("vx.db")).recordLine(lineOf("ab", "ab", 100, kMonday));
  const std::string fifo = path("late.db");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A character device is refused as well (only SQLite's own source of
  // random numbers is let through).
  const std::string device = path("device.db");
  std::filesystem::create_symlink("/dev/zero", device);
  for (const auto mode : {RawDatabase::Mode::readOnly, RawDatabase::Mode::readWrite}) {
    RawDatabase raw(device, mode);
    EXPECT_FALSE(raw.exec("PRAGMA user_version"));
    EXPECT_TRUE(stats::tookRefusal()) << "the device was opened";
  }
  for (const auto mode : {RawDatabase::Mode::readOnly, RawDatabase::Mode::readWrite}) {
    auto attempt = std::async(std::launch::async, [&] {
      RawDatabase raw(fifo, mode);
      return raw.exec("PRAGMA user_version");
    });
    if (attempt.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      ADD_FAILURE() << "SQLite waits on the pipe";
      const int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
      attempt.wait();
      ::close(fd);
      continue;
    }
    EXPECT_FALSE(attempt.get());
    EXPECT_TRUE(stats::tookRefusal());
  }
  // Plain files open as before.
  {
    RawDatabase raw(path("plain.db"));
    EXPECT_TRUE(raw.exec("CREATE TABLE t(x); PRAGMA journal_mode=WAL; INSERT INTO t VALUES(1)"))
        << raw.error();
  }
  EXPECT_FALSE(stats::tookRefusal());
}

// Another user's file that a link leads to is never made a database; a
// database of ours that another user owns is written as ever.
TEST_F(StoreTest, AnotherUsersFileIsNeverMadeADatabase) {
  constexpr uid_t kSomeoneElse = 65534;
  const std::string victim = path("victim");
  std::ofstream(victim).flush();
  if (::chown(victim.c_str(), kSomeoneElse, kSomeoneElse) != 0)
    GTEST_SKIP() << "only root can give a file away";
  std::filesystem::create_symlink(victim, path("vx.db"));
  {
    Store store(path("vx.db"));
    store.recordLine(lineOf("ab", "ab", 100, kMonday));
    EXPECT_TRUE(store.failed());
    EXPECT_NE(store.warning().find("belongs to another user"), std::string::npos)
        << store.warning();
  }
  EXPECT_EQ(std::filesystem::file_size(victim), 0u);
  EXPECT_FALSE(std::filesystem::exists(victim + "-wal"));
  EXPECT_FALSE(std::filesystem::exists(path("vx.db-wal")));

  const std::string ours = path("ours.db");
  Store(ours).recordLine(lineOf("ab", "ab", 100, kMonday));
  ASSERT_EQ(::chown(ours.c_str(), kSomeoneElse, kSomeoneElse), 0);
  {
    Store store(ours);
    store.recordLine(lineOf("cd", "cd", 100, kMonday));
    EXPECT_FALSE(store.failed()) << store.failure();
  }
  EXPECT_EQ(all(ours).size(), 2u);
}

TEST_F(StoreTest, ANewerSchemaIsRefusedOnReadingToo) {
  const std::string db = path("vx.db");
  Store(db).recordLine(lineOf("ab", "ab", 100, kMonday));
  RawDatabase(db).exec("PRAGMA user_version=" + std::to_string(stats::kSchemaVersion + 1));
  Store reader(db, Store::Access::read);
  EXPECT_FALSE(reader.opened());
  EXPECT_NE(reader.failure().find("newer version"), std::string::npos) << reader.failure();
  EXPECT_FALSE(reader.forEachLine([](const stats::StoredLine&) { return true; }));
  EXPECT_EQ(reader.lineCount(), 0u);
}

// A write that fails gives the database back at once: a second tutor on it
// writes without waiting while the first one still runs. The failures: a
// statement refused in the middle of the line (which SQLite does not roll
// back by itself), and a full disk.
TEST_F(StoreTest, AFailedWriteRollsBackSoAnotherStoreWritesAtOnce) {
  for (const bool full : {false, true}) {
    SCOPED_TRACE(full ? "a full disk" : "a refused statement");
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
    const std::string db = path("vx.db");
    Store(db).recordLine(lineOf("first", "first", 100, kMonday));
    RawDatabase(db).exec(
        "CREATE TRIGGER no_z BEFORE INSERT ON strikes WHEN NEW.expected = 90"
        " BEGIN SELECT RAISE(ABORT, 'no Z here'); END");
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    Store failing(db);
    failing.prepareToWrite();
    if (full) {
      rlimit small = old;
      small.rlim_cur = std::filesystem::file_size(db) + 64 * 1024;
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
      for (int i = 0; i < 400 && !failing.failed(); ++i)
        failing.recordLine(lineOf(std::string(78, 'x'), std::string(78, 'x'), 100, kMonday + i));
      setrlimit(RLIMIT_FSIZE, &old);
    } else {
      failing.recordLine(lineOf("xyZ", "xyZ", 100, kMonday));
    }
    std::signal(SIGXFSZ, oldSignal);
    ASSERT_TRUE(failing.failed()) << "the write never failed";
    const size_t before = all(db).size();
    Store second(db, Store::Access::write, 0);
    second.recordLine(lineOf("second", "second", 100, kMonday + 1000));
    EXPECT_FALSE(second.failed()) << second.failure();
    EXPECT_EQ(all(db).size(), before + 1);
  }
}

// A store opened for a tutor before its first line: an existing database is
// open (its shared memory file is there), a new one is not made yet.
TEST_F(StoreTest, ReadyToWriteBeforeTheFirstLineWithoutMakingADatabase) {
  const std::string db = path("vx.db");
  {
    Store fresh(db);
    fresh.prepareToWrite();
    EXPECT_FALSE(std::filesystem::exists(db));
  }
  Store(db).recordLine(lineOf("ab", "ab", 100, kMonday));
  ASSERT_FALSE(std::filesystem::exists(db + "-shm"));
  Store store(db);
  store.prepareToWrite();
  EXPECT_FALSE(store.failed()) << store.failure();
  EXPECT_TRUE(std::filesystem::exists(db + "-shm"));
}

// The window of a key's latest strikes ends exactly at its size, over all
// of the key's characters; accuracy and speed are truncated, never rounded.
TEST_F(StoreTest, TheWindowsLastStrikeAndTruncatedFigures) {
  const std::string db = path("vx.db");
  {
    Store store(db);
    store.recordLine(lineOf("A", "x", 100, kMonday));  // the oldest, wrong
    store.recordLine(lineOf(std::string(250, 'a'), std::string(250, 'a'), 100, kMonday));
    store.recordLine(lineOf(std::string(249, 'A'), std::string(249, 'A'), 100, kMonday));
  }
  Store reader(db, Store::Access::read);
  EXPECT_EQ(reader.keyFigures({'a', 'A'}, 500).strikes, 500u);
  EXPECT_EQ(reader.keyFigures({'a', 'A'}, 500).errors, 1u);  // the 500th is in
  EXPECT_EQ(reader.keyFigures({'a', 'A'}, 499).errors, 0u);
  {
    Store store(db);
    store.recordLine(lineOf("a", "a", 100, kMonday));
  }
  EXPECT_EQ(reader.keyFigures({'a', 'A'}, 500).errors, 0u);  // the 501st is out
  EXPECT_EQ(reader.keyFigures({'a', 'A'}, 500).strikes, 500u);

  const std::string other = path("figures.db");
  {
    Store store(other);
    // 200 keys, one wrong, in 14 s: 99.5 % and 857.1 keys a minute.
    LineRecord l = lineOf(std::string(200, 'a'), "b" + std::string(199, 'a'), 100, kMonday + 3600);
    l.seconds = 14;
    store.recordLine(l);
  }
  Store figures(other, Store::Access::read);
  const auto days = figures.days(30, kMonday + 7200);
  ASSERT_EQ(days.size(), 1u);
  EXPECT_EQ(days[0].accuracy, 99u);
  EXPECT_EQ(days[0].keysPerMinute, 857u);
  const auto week = figures.totals(kMonday + 7200).thisWeek;
  EXPECT_EQ(week.accuracy, 99u);
  EXPECT_EQ(week.keysPerMinute, 857u);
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

// A database as an earlier version made it (its steps, run up to that
// version), holding one line whose strikes keep code page 437 codes: ä (132)
// for ß (225), a half block (223), a (97) for the no-break space (255).
void makeVersion(const std::string& db, int version) {
  RawDatabase raw(db);
  ASSERT_TRUE(raw.opened()) << raw.error();
  ASSERT_TRUE(stats::schema::migrate(raw.handle(), 0, version));
  const char* sql =
      "INSERT INTO lines(id, when_utc, mode, course_line, keys, errors, seconds, keys_per_minute,"
      " accuracy, wpm, words, ended, strikes) VALUES(1, 1700438400, 'sentence', 0, 3, 2, 0.2, 900, "
      "33, 0, 1,"
      " 'done', 3);"
      "INSERT INTO strikes(line_id, seq, expected, typed, ms) VALUES"
      " (1, 0, 132, 225, 0), (1, 1, 223, 223, 100), (1, 2, 97, 255, 100);";
  EXPECT_TRUE(raw.exec(sql)) << raw.error();
}

std::vector<std::pair<char32_t, char32_t>> charactersOf(const std::vector<KeyStrike>& strikes) {
  std::vector<std::pair<char32_t, char32_t>> out;
  for (const KeyStrike& k : strikes) out.emplace_back(k.expected, k.typed);
  return out;
}

}  // namespace

// The characters of a database of an earlier version are read as code points,
// and a tutor that writes to it turns them into code points once, with its
// version.
TEST_F(StoreTest, AnOlderDatabaseIsReadAndBroughtUpToDate) {
  for (int version = 1; version < stats::kCodePointVersion; ++version) {
    SCOPED_TRACE(version);
    const std::string db = path("v" + std::to_string(version) + ".db");
    makeVersion(db, version);
    const std::vector<std::pair<char32_t, char32_t>> want = {
        {U'ä', U'ß'}, {U'▀', U'▀'}, {U'a', U'\u00A0'}};

    {
      Store reader(db, Store::Access::read);
      EXPECT_EQ(charactersOf(reader.recentStrikes(10)), want);
      EXPECT_EQ(reader.keyFigures({U'ä'}).strikes, 1u);
      EXPECT_EQ(reader.keyFigures({U'▀'}).errors, 0u);
      EXPECT_FALSE(reader.failed()) << reader.failure();
    }
    EXPECT_EQ(pragma(db, "user_version"), std::to_string(version)) << "reading changes nothing";

    {
      Store tutor(db);
      LineRecord accent = lineOf("e", "e", 100, kMonday + 10);
      accent.strikes[0] = {U'é', U'é', 0};
      tutor.recordLine(accent);
      EXPECT_FALSE(tutor.failed()) << tutor.failure();
    }
    EXPECT_EQ(pragma(db, "user_version"), std::to_string(stats::kSchemaVersion));
    Store reader(db, Store::Access::read);
    std::vector<std::pair<char32_t, char32_t>> after = want;
    after.emplace_back(U'é', U'é');
    EXPECT_EQ(charactersOf(reader.recentStrikes(10)), after);
    EXPECT_EQ(reader.keyFigures({U'ß'}).strikes, 0u) << "ß was typed, never expected";
    EXPECT_EQ(reader.keyFigures({U'ä'}).wrong,
              (std::vector<std::pair<char32_t, uint32_t>>{{U'ß', 1}}));
  }
}
