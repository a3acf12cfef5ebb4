// Line ids in the local store and the lines waiting for the class server:
// the upgrade from the schema without them, and the outbox read beside the
// store.

#include "classroom/outbox.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <regex>
#include <set>

#include "stats/schema.h"
#include "stats/store.h"
#include "support/line_record.h"
#include "support/raw_database.h"
#include "support/temp_folder.h"

namespace {

// The first schema, as tutors before line ids wrote it, with two lines.
constexpr const char* kFirstSchema =
    "CREATE TABLE lines(id INTEGER PRIMARY KEY, when_utc INTEGER NOT NULL, mode TEXT NOT NULL,"
    " course_line INTEGER NOT NULL, keys INTEGER NOT NULL, errors INTEGER NOT NULL, seconds REAL "
    "NOT NULL,"
    " keys_per_minute INTEGER NOT NULL, accuracy INTEGER NOT NULL, wpm INTEGER NOT NULL, words "
    "INTEGER NOT NULL,"
    " ended TEXT NOT NULL, strikes INTEGER NOT NULL);"
    "CREATE TABLE strikes(line_id INTEGER NOT NULL REFERENCES lines(id), seq INTEGER NOT NULL,"
    " expected INTEGER NOT NULL, typed INTEGER NOT NULL, ms INTEGER NOT NULL, PRIMARY KEY(line_id, "
    "seq))"
    " WITHOUT ROWID;"
    "CREATE INDEX strikes_by_expected ON strikes(expected, line_id, seq);"
    "CREATE INDEX lines_by_time ON lines(when_utc, ended, keys, errors, seconds, strikes);"
    "INSERT INTO lines VALUES(1, 1700000000, 'letter', 0, 2, 0, 1.5, 80, 100, 16, 0, 'done', 2);"
    "INSERT INTO strikes VALUES(1, 0, 97, 97, 0), (1, 1, 98, 98, 300);"
    "INSERT INTO lines VALUES(2, 1700000100, 'course', 3, 1, 1, 0.5, 120, 0, 24, 0, 'escaped', 1);"
    "INSERT INTO strikes VALUES(2, 0, 99, 120, 0);"
    "PRAGMA user_version=1;";

class OutboxTest : public ::testing::Test {
 protected:
  std::string db() const { return folder.file("vx.db"); }
  testsupport::TempFolder folder{"outbox"};
};

stats::LineRecord line(int64_t when) {
  return testsupport::lineOf({.sample = "d", .when = when, .mode = "drill", .seconds = 1});
}

TEST_F(OutboxTest, TheUpgradeGivesEveryLineItsOwnIdAndKeepsTheLines) {
  {
    testsupport::RawDatabase raw(db());
    ASSERT_TRUE(raw.exec(kFirstSchema)) << raw.error();
  }

  stats::LocalOutbox outbox(db());
  EXPECT_EQ(outbox.unsentCount(), 0u);  // not upgraded yet: nothing to send by
  {
    stats::Store store(db());
    store.recordLine(line(1700000200));
    ASSERT_FALSE(store.failed()) << store.failure();
  }
  const auto lines = outbox.unsentLines(10);
  ASSERT_EQ(lines.size(), 3u);
  const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::set<std::string> ids;
  for (const auto& l : lines) {
    EXPECT_TRUE(std::regex_match(l.uuid, uuid)) << l.uuid;
    ids.insert(l.uuid);
  }
  EXPECT_EQ(ids.size(), 3u);
  // The old lines come first and whole.
  EXPECT_EQ(lines[0].line.mode, "letter");
  EXPECT_DOUBLE_EQ(lines[0].line.seconds, 1.5);
  ASSERT_EQ(lines[0].line.strikes.size(), 2u);
  EXPECT_EQ(lines[0].line.strikes[1].ms, 300u);
  EXPECT_EQ(lines[1].line.end, stats::LineEnd::escaped);
  EXPECT_EQ(lines[1].line.strikes[0].typed, 'x');
  EXPECT_EQ(lines[2].line.mode, "drill");

  // Marked lines are not offered again; the rest are, oldest first.
  ASSERT_TRUE(outbox.markSent({lines[0].localId, lines[2].localId}));
  EXPECT_EQ(outbox.unsentCount(), 1u);
  const auto rest = outbox.unsentLines(10);
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(rest[0].uuid, lines[1].uuid);
  // The statistics screen and the export read every line as before.
  stats::Store reader(db(), stats::Store::Access::read);
  EXPECT_EQ(reader.lineCount(), 3u);
}

TEST_F(OutboxTest, NoDatabaseYetMeansNothingWaitsAndNothingIsMade) {
  stats::LocalOutbox outbox(db());
  EXPECT_EQ(outbox.unsentCount(), 0u);
  EXPECT_TRUE(outbox.unsentLines(10).empty());
  EXPECT_FALSE(std::filesystem::exists(db()));
  stats::Store store(db());
  store.recordLine(line(1700000000));
  store.recordLine(line(1700000001));
  const auto lines = outbox.unsentLines(1);  // at most as many as asked
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(outbox.unsentCount(), 2u);
}

// A database with line ids whose strikes are still code page 437 codes (σ
// 229, é 130): nothing is sent before the store has made them code points,
// so no line reaches the server as the wrong letters.
TEST_F(OutboxTest, StrikesInCodePage437WaitForTheStoresUpgrade) {
  {
    testsupport::RawDatabase raw(db());
    ASSERT_TRUE(raw.opened()) << raw.error();
    ASSERT_TRUE(stats::schema::migrate(raw.handle(), 0, stats::kLineIdsVersion));
    ASSERT_TRUE(
        raw.exec("INSERT INTO lines(when_utc, mode, course_line, keys, errors, seconds,"
                 " keys_per_minute, accuracy, wpm, words, ended, strikes)"
                 " VALUES(1700000000, 'sentence', 0, 1, 1, 0.5, 120, 0, 24, 1, 'done', 1);"
                 "INSERT INTO strikes VALUES(1, 0, 229, 130, 0);"))
        << raw.error();
  }

  stats::LocalOutbox outbox(db());
  EXPECT_EQ(outbox.unsentCount(), 0u);
  EXPECT_TRUE(outbox.unsentLines(10).empty());
  stats::Store store(db());
  store.prepareToWrite();
  ASSERT_FALSE(store.failed()) << store.failure();
  const auto lines = outbox.unsentLines(10);
  ASSERT_EQ(lines.size(), 1u);
  ASSERT_EQ(lines[0].line.strikes.size(), 1u);
  EXPECT_EQ(lines[0].line.strikes[0].expected, U'σ');
  EXPECT_EQ(lines[0].line.strikes[0].typed, U'é');
}

// A pipe in the database's place is not the outbox: nothing waits on it,
// nothing is read from it.
TEST_F(OutboxTest, APipeInTheDatabasesPlaceIsNoOutbox) {
  ASSERT_EQ(mkfifo(db().c_str(), 0600), 0);
  stats::LocalOutbox outbox(db());
  auto count = std::async(std::launch::async, [&] { return outbox.unsentCount(); });
  if (count.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    ADD_FAILURE() << "the outbox waits on the pipe";
    // Something to read, so that the test can end.
    const int fd = ::open(db().c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(::write(fd, "not a database", 14), 0);
    ::close(fd);
  }
  EXPECT_EQ(count.get(), 0u);
  EXPECT_TRUE(outbox.unsentLines(10).empty());
}

}  // namespace
