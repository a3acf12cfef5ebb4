// The speed tests in the store: kept with their strikes, the best and the
// latest of each kind read back, a fast typist believed, a database made
// before the tests table brought up to it with its lines kept.

#include "stats/speedtests.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "stats/schema.h"
#include "stats/store.h"
#include "support/raw_database.h"
#include "support/temp_folder.h"

namespace {

using stats::TestKind;
using stats::TestRecord;

class SpeedTestStore : public ::testing::Test {
 protected:
  std::string file() const { return folder.file("vx.db"); }

  testsupport::TempFolder folder{"tests"};
};

const TestKind kThirty{TestKind::Unit::seconds, 30, "words"};
const TestKind kFifty{TestKind::Unit::words, 50, "words"};
const TestKind kThirtyOfSample{TestKind::Unit::seconds, 30, "sample"};

TestRecord testOf(const TestKind& kind, double net, int64_t when) {
  TestRecord t;
  t.whenUtc = when;
  t.kind = kind;
  t.seconds = 30;
  t.netWpm = net;
  t.rawWpm = net + 4;
  t.accuracy = 97.5;
  t.consistency = 80;
  t.correct = 300;
  t.strikes = {{U'a', U'a', 0}, {U'λ', U'x', 180}, {U' ', U' ', 4'000'000'000u}};
  return t;
}

TEST_F(SpeedTestStore, KeepsEachKindsBestAndLatest) {
  {
    stats::Store store(file());
    EXPECT_FALSE(store.bestNetWpm(kThirty)) << "no test yet";
    const std::vector<TestRecord> tests = {
        testOf(kThirty, 61.5, 100),
        testOf(kThirty, 72.25, 200),
        testOf(kFifty, 90, 300),
        testOf(kThirty, 65, 400),
        testOf(kThirtyOfSample, 99, 500),
        // A real 200 WPM typist's test is kept.
        testOf(kFifty, 200, 600),
    };
    for (const TestRecord& t : tests) EXPECT_TRUE(store.recordTest(t));
    // Faster than anyone types: not kept, and no failure either.
    EXPECT_FALSE(store.recordTest(testOf(kFifty, stats::kTooFastTestWpm, 700)));
    EXPECT_FALSE(store.failed()) << store.failure();
  }
  const stats::Store reader(file(), stats::Store::Access::read);
  EXPECT_EQ(reader.bestNetWpm(kThirty), 72.25);
  EXPECT_EQ(reader.bestNetWpm(kFifty), 200);
  EXPECT_EQ(reader.bestNetWpm(kThirtyOfSample), 99);
  EXPECT_EQ(reader.recentNetWpm(kThirty, 2), (std::vector<double>{65, 72.25}));
  EXPECT_EQ(reader.recentNetWpm(kThirty, 10), (std::vector<double>{65, 72.25, 61.5}));

  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(file().c_str(), &raw), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(raw, "SELECT strikes, uuid FROM tests WHERE when_utc = 200", -1, &s,
                               nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  const std::string packed(static_cast<const char*>(sqlite3_column_blob(s, 0)),
                           static_cast<size_t>(sqlite3_column_bytes(s, 0)));
  EXPECT_EQ(sqlite3_column_bytes(s, 1), 36) << "each test has its UUID";
  sqlite3_finalize(s);
  sqlite3_close(raw);
  const std::vector<stats::KeyStrike> strikes = stats::unpackStrikes(packed);
  const std::vector<stats::KeyStrike> expected = testOf(kThirty, 0, 0).strikes;
  ASSERT_EQ(strikes.size(), expected.size());
  for (size_t i = 0; i < strikes.size(); ++i) {
    EXPECT_EQ(strikes[i].expected, expected[i].expected);
    EXPECT_EQ(strikes[i].typed, expected[i].typed);
    EXPECT_EQ(strikes[i].ms, expected[i].ms);
  }
  EXPECT_TRUE(stats::unpackStrikes(packed.substr(1)).empty()) << "a cut column gives nothing";
}

TEST_F(SpeedTestStore, ADatabaseBeforeTheTestsIsBroughtUpWithItsLines) {
  {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &raw), SQLITE_OK);
    ASSERT_TRUE(stats::schema::migrate(raw, 0, stats::kTestsVersion - 1));
    ASSERT_EQ(sqlite3_exec(raw,
                           "INSERT INTO lines(when_utc, mode, course_line, keys, errors, seconds,"
                           " keys_per_minute, accuracy, wpm, words, ended, strikes)"
                           " VALUES(1, 'sentence', 0, 3, 0, 1.5, 120, 100, 24, 1, 'done', 3)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
  }
  {
    // Read as it is, it has no tests and is left as it was.
    const stats::Store reader(file(), stats::Store::Access::read);
    EXPECT_FALSE(reader.bestNetWpm(kThirty));
    EXPECT_TRUE(reader.recentNetWpm(kThirty, 10).empty());
    EXPECT_FALSE(reader.failed()) << reader.failure();
  }
  stats::Store store(file());
  EXPECT_TRUE(store.recordTest(testOf(kThirty, 50, 10)));
  EXPECT_EQ(store.bestNetWpm(kThirty), 50);
  EXPECT_EQ(store.lineCount(), 1u);
}

// A database of the version before the tests kept an owner: its tests stay,
// ownerless (the next run with a server sends them) and each with an id,
// and a test stored from then on keeps the learner, server and class it was
// stored with.
TEST_F(SpeedTestStore, TestsKeepTheirOwnerFromTheVersionBefore) {
  {
    testsupport::RawDatabase raw(file());
    ASSERT_TRUE(raw.opened()) << raw.error();
    ASSERT_TRUE(stats::schema::migrate(raw.handle(), 0, stats::kTestOwnerVersion - 1));
    ASSERT_TRUE(raw.exec(
        "INSERT INTO tests(when_utc, unit, length, text, seconds, net_wpm, raw_wpm, accuracy,"
        " consistency, correct, incorrect, extra, missed, strikes) VALUES"
        " (1, 'seconds', 30, 'words', 30, 40, 42, 95, 80, 100, 2, 0, 0, x'616161'),"
        " (2, 'seconds', 30, 'words', 30, 41, 43, 95, 80, 100, 2, 0, 0, x'616161');"
        "UPDATE tests SET uuid = NULL WHERE when_utc = 2;"))
        << raw.error();
  }
  {
    stats::Store store(file());
    TestRecord bobs = testOf(kThirty, 50, 3);
    bobs.learner = "bob";
    bobs.server = "host=/tmp port=5432 dbname=class1";
    bobs.className = "4b";
    EXPECT_TRUE(store.recordTest(bobs));
    EXPECT_TRUE(store.recordTest(testOf(kThirty, 51, 4)));
    ASSERT_FALSE(store.failed()) << store.failure();
  }
  testsupport::RawDatabase raw(file());
  EXPECT_EQ(raw.integer("PRAGMA user_version"), stats::kSchemaVersion);
  EXPECT_EQ(raw.values("SELECT when_utc, coalesce(learner, 'none'), coalesce(server, 'none'),"
                       " coalesce(class, 'none'), coalesce(refused, 'none'), length(uuid), sent"
                       " FROM tests ORDER BY id"),
            "1;none;none;none;none;36;0;"
            "2;none;none;none;none;36;0;"
            "3;bob;host=/tmp port=5432 dbname=class1;4b;none;36;0;"
            "4;;;;none;36;0;");
}

// What a line mode's pace marker races: the words a minute of that mode's
// finished lines alone.
TEST_F(SpeedTestStore, TheLineSpeedsOfAMode) {
  stats::Store store(file());
  EXPECT_FALSE(store.lineSpeeds("drill").best);
  const auto line = [&](const char* mode, uint32_t wpm, stats::LineEnd end) {
    stats::LineRecord r;
    r.mode = mode;
    r.keys = 10;
    r.wordsPerMinute = wpm;
    r.end = end;
    r.strikes = {{U'a', U'a', 0}};
    store.recordLine(r);
  };
  for (uint32_t wpm = 10; wpm <= 120; wpm += 10) line("drill", wpm, stats::LineEnd::done);
  line("drill", 200, stats::LineEnd::escaped);  // left: not a finished line
  line("letter", 300, stats::LineEnd::done);
  ASSERT_FALSE(store.failed()) << store.failure();
  const stats::LineSpeeds drill = store.lineSpeeds("drill");
  EXPECT_EQ(drill.best, 120);
  EXPECT_EQ(drill.last, 120);
  EXPECT_EQ(drill.average, 75) << "the mean of the latest ten, 30 to 120";
  EXPECT_EQ(store.lineSpeeds("letter").best, 300);
}

}  // namespace
