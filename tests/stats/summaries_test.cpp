// The store's summaries (the daily goal, its practised days and the pairs of
// keys) and the step that brings a database of the version before to the
// settings.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "stats/schema.h"
#include "stats/store.h"
#include "support/line_record.h"
#include "support/raw_database.h"
#include "support/temp_folder.h"

namespace {

using stats::LineRecord;
using stats::Store;

constexpr int64_t kNoon = 1'700'481'600;  // 2023-11-20 12:00 UTC
constexpr int64_t kDay = 86400;

// A line of the given seconds at `when`, its keys `text` typed as `typed`,
// ms apart.
LineRecord line(int64_t when, double seconds, const std::string& text = "ab",
                const std::string& typed = "", uint32_t ms = 100) {
  return testsupport::lineOf({.sample = text,
                              .typed = typed.empty() ? text : typed,
                              .ms = ms,
                              .when = when,
                              .mode = "drill",
                              .seconds = seconds});
}

class SummariesTest : public ::testing::Test {
 protected:
  // Every value the statements give, each followed by ';', through a
  // connection of the test's own.
  std::string sql(const std::string& query) const {
    return testsupport::RawDatabase(db).values(query);
  }
  testsupport::TempFolder folder{"summaries"};
  const std::filesystem::path dir = folder.path();
  const std::string db = folder.file("vx.db");
};

TEST_F(SummariesTest, TheGoalIsKeptUntilSetAgainAndReadByEveryStore) {
  EXPECT_EQ(Store(db, Store::Access::read).goalMinutes(), 15) << "nothing set: the default";
  {
    Store tutor(db);
    EXPECT_EQ(tutor.goalMinutes(), 15);
    EXPECT_TRUE(tutor.setGoalMinutes(40));
    EXPECT_EQ(tutor.goalMinutes(), 40);
  }
  EXPECT_EQ(Store(db).goalMinutes(), 40);
  EXPECT_EQ(Store(db, Store::Access::read).goalMinutes(), 40);
  Store again(db);
  EXPECT_FALSE(again.setGoalMinutes(0));
  EXPECT_FALSE(again.setGoalMinutes(601));
  EXPECT_TRUE(again.setGoalMinutes(600));
  EXPECT_EQ(Store(db, Store::Access::read).goalMinutes(), 600);
  EXPECT_FALSE(Store(db, Store::Access::read).setGoalMinutes(20))
      << "the statistics screen writes nothing";
  EXPECT_FALSE(again.failed()) << again.failure();
}

TEST_F(SummariesTest, TheStreakComesFromTheSecondsOfEveryModeOnEachDay) {
  Store store(db);
  store.setGoalMinutes(10);
  // Today 9 minutes so far; the three days before met (in two lines one day).
  store.recordLine(line(kNoon, 540));
  store.recordLine(line(kNoon - kDay, 300));
  store.recordLine(line(kNoon - kDay + 60, 300));
  store.recordLine(line(kNoon - 2 * kDay, 700));
  store.recordLine(line(kNoon - 3 * kDay, 600));
  store.recordLine(line(kNoon - 5 * kDay, 900));  // before a day missed
  stats::GoalFigures g = store.goal(kNoon);
  EXPECT_EQ(g.goalMinutes, 10);
  EXPECT_EQ(g.todayMinutes, 9u);
  EXPECT_EQ(g.streak, 3u);
  // A minute more today: today joins the streak.
  store.recordLine(line(kNoon + 60, 60));
  g = store.goal(kNoon + 120);
  EXPECT_EQ(g.todayMinutes, 10u);
  EXPECT_EQ(g.streak, 4u);
  // The next day, nothing yet: the streak stands until it is over.
  EXPECT_EQ(store.goal(kNoon + kDay).streak, 4u);
  EXPECT_EQ(store.goal(kNoon + kDay).todayMinutes, 0u);
  // The day after that, it is gone.
  EXPECT_EQ(store.goal(kNoon + 2 * kDay).streak, 0u);
  EXPECT_EQ(Store(db, Store::Access::read).goal(kNoon + 120).streak, 4u);
}

TEST_F(SummariesTest, TheWeakestPairsComeFromTheStrikesOneAfterTheOther) {
  Store store(db);
  for (int i = 0; i < 12; ++i) {
    store.recordLine(line(kNoon + i, 1, "the", "", 100));
    store.recordLine(line(kNoon + i, 1, "ha", i < 3 ? "hx" : "", 300));  // h-a: 3 errors in 12
  }
  store.recordLine(line(kNoon, 1, "zq", "", 900));  // struck once: too few to name
  const std::vector<stats::PairFigures> pairs = store.weakestPairs(5);
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_EQ(pairs[0].first, 'h');
  EXPECT_EQ(pairs[0].second, 'a');
  EXPECT_EQ(pairs[0].strikes, 12u);
  EXPECT_EQ(pairs[0].errors, 3u);
  EXPECT_EQ(pairs[0].meanMs, 300u);
  // No errors: the slower first, then by the keys.
  EXPECT_EQ(std::string({char(pairs[1].first), char(pairs[1].second)}), "he");
  EXPECT_EQ(std::string({char(pairs[2].first), char(pairs[2].second)}), "th");
  EXPECT_EQ(store.weakestPairs(1).size(), 1u);
  EXPECT_EQ(store.weakestPairs(5, 6).size(), 0u)
      << "the last six strikes hold each pair under ten times";
}

// The pairs come from the newest strikes of the window, and a pair struck
// exactly the least number of times is named.
TEST_F(SummariesTest, ThePairsOfTheWindowAreTheNewestAndTheLeastCountIsEnough) {
  Store store(db);
  store.recordLine(line(kNoon, 1, "xyxyxyxy", "xyxzxzxz", 500));  // the oldest: slow and wrong
  store.recordLine(line(kNoon + 60, 1, "abab", "", 200));         // a-b twice, b-a once
  const std::vector<stats::PairFigures> pairs = store.weakestPairs(5, 4, 2);
  ASSERT_EQ(pairs.size(), 1u) << "the window holds the last line's four strikes";
  EXPECT_EQ(std::string({char(pairs[0].first), char(pairs[0].second)}), "ab");
  EXPECT_EQ(pairs[0].strikes, 2u);
}

// A line dated after now (a clock set wrong, then right) neither hides
// today's minutes nor breaks the streak.
TEST_F(SummariesTest, ALineFromTheFutureLeavesTodayAndTheStreakAsTheyAre) {
  Store store(db);
  store.setGoalMinutes(10);
  store.recordLine(line(kNoon - kDay, 600));
  store.recordLine(line(kNoon, 300));
  store.recordLine(line(kNoon + 3 * kDay, 900));
  const stats::GoalFigures g = store.goal(kNoon);
  EXPECT_EQ(g.todayMinutes, 5u);
  EXPECT_EQ(g.streak, 1u);
}

// A goal below the least (or above the most) another program stored is not
// believed: the default holds.
TEST_F(SummariesTest, AStoredGoalOutOfRangeGivesTheDefault) {
  Store(db).setGoalMinutes(20);
  for (const int stored : {stats::kLeastGoalMinutes - 1, stats::kMostGoalMinutes + 1}) {
    SCOPED_TRACE(stored);
    sql("UPDATE settings SET value = " + std::to_string(stored) + " WHERE name = 'goal_minutes'");
    EXPECT_EQ(Store(db, Store::Access::read).goalMinutes(), stats::kDefaultGoalMinutes);
  }
}

TEST_F(SummariesTest, ADatabaseOfTheVersionBeforeGetsTheSettingsAndKeepsItsLines) {
  // A database of the first version with one line of 900 seconds today.
  {
    testsupport::RawDatabase raw(db);
    ASSERT_TRUE(raw.opened()) << raw.error();
    ASSERT_TRUE(stats::schema::migrate(raw.handle(), 0, 1));
  }
  sql("INSERT INTO lines VALUES(1, 1700481600, 'sentence', 0, 2, 0, 900.0, 8, 100, 1, 1, 'done', "
      "2);"
      "INSERT INTO strikes VALUES(1, 0, 97, 97, 0), (1, 1, 98, 98, 100);");
  {
    // Reading migrates nothing and finds no goal set.
    Store reader(db, Store::Access::read);
    EXPECT_EQ(reader.goalMinutes(), 15);
    EXPECT_EQ(reader.goal(kNoon).todayMinutes, 15u);
    EXPECT_FALSE(reader.failed()) << reader.failure();
  }
  EXPECT_EQ(sql("PRAGMA user_version"), "1;");
  Store tutor(db);
  EXPECT_TRUE(tutor.setGoalMinutes(20));
  EXPECT_EQ(sql("PRAGMA user_version"), std::to_string(stats::kSchemaVersion) + ";");
  EXPECT_EQ(sql("SELECT value FROM settings WHERE name = 'goal_minutes'"), "20;");
  EXPECT_EQ(tutor.lineCount(), 1u);
  EXPECT_EQ(tutor.recentStrikes(10).size(), 2u);
  EXPECT_FALSE(tutor.failed()) << tutor.failure();
}

// The days table of a database of the version before: filled from its
// lines (UTC days, floored before 1970 too), kept up by every line after,
// and giving the same figures as the lines read one by one.
TEST_F(SummariesTest, TheDaysOfAnOlderDatabaseAreCountedOnceAndKeptByEveryLine) {
  {
    testsupport::RawDatabase raw(db);
    ASSERT_TRUE(raw.opened()) << raw.error();
    ASSERT_TRUE(stats::schema::migrate(raw.handle(), 0, stats::kDayTotalsVersion - 1));
  }
  // Two lines on the day before, one in its last second; one in the first
  // second of the day; one the second before 1970.
  sql("INSERT INTO lines(when_utc, mode, course_line, keys, errors, seconds, keys_per_minute, "
      "accuracy,"
      " wpm, words, ended, strikes) VALUES"
      "(1700438399 - 3600, 'drill', 0, 20, 0, 300.0, 100, 100, 20, 4, 'done', 20),"
      "(1700438399, 'drill', 0, 30, 1, 400.5, 200, 97, 40, 6, 'done', 31),"
      "(1700438400, 'text', 0, 10, 0, 60.0, 150, 100, 30, 2, 'escaped', 10),"
      "(-1, 'course', 3, 5, 0, 10.0, 30, 100, 6, 1, 'done', 5);"
      "INSERT INTO settings VALUES('goal_minutes', 10);");
  const auto figures = [&](const Store& store) {
    const stats::GoalFigures g = store.goal(1700438400 + 600);
    const stats::Totals t = store.totals(1700438400 + 600);
    const stats::LineBests b = store.lineBests();
    return std::to_string(g.streak) + " " + std::to_string(g.todayMinutes) + " " +
           std::to_string(store.lineCount()) + " " + std::to_string(t.all.lines) + " " +
           std::to_string(t.all.strikes) + " " + std::to_string(t.all.seconds) + " " +
           std::to_string(b.bestKeysPerMinute) + " " + std::to_string(b.bestAccuracy) + " " +
           std::to_string(b.lastKeysPerMinute) + " " + std::to_string(b.lastAccuracy);
  };
  const std::string fromLines = figures(Store(db, Store::Access::read));
  EXPECT_EQ(fromLines, "1 1 4 4 66 770.500000 200 100 200 97");
  Store tutor(db);
  EXPECT_EQ(tutor.goalMinutes(), 10);
  EXPECT_EQ(sql("PRAGMA user_version"), std::to_string(stats::kSchemaVersion) + ";");
  EXPECT_EQ(sql("SELECT day, lines, strikes, seconds FROM days ORDER BY day"),
            "-1;1;5;10.0;19680;2;51;700.5;19681;1;10;60.0;");
  EXPECT_EQ(figures(tutor), fromLines);
  // Two lines more, the same second: the later one is the last.
  stats::LineRecord a = line(1700438400 + 120, 240, "abcdefghijkl");
  a.keysPerMinute = 250;
  a.accuracy = 90;
  stats::LineRecord b = a;
  b.keysPerMinute = 180;
  b.accuracy = 99;
  tutor.recordLine(a);
  tutor.recordLine(b);
  EXPECT_FALSE(tutor.failed()) << tutor.failure();
  EXPECT_EQ(sql("SELECT day, lines, strikes, seconds FROM days WHERE day = 19681"),
            "19681;3;34;540.0;");
  EXPECT_EQ(figures(tutor), "1 9 6 6 90 1250.500000 250 100 180 99");
  // The same lines read one by one, in a copy without the days table.
  const std::string copy = (dir / "copy.db").string();
  sql("VACUUM INTO '" + copy + "'");
  {
    testsupport::RawDatabase raw(copy);
    ASSERT_TRUE(
        raw.exec("DROP TRIGGER lines_count_day; DROP TABLE days; DROP INDEX lines_by_speed;"
                 " DROP INDEX lines_by_accuracy; PRAGMA user_version = 4;"))
        << raw.error();
  }
  EXPECT_EQ(figures(Store(copy, Store::Access::read)), figures(tutor));
}

// Values no line can have in a database of the version before (a file
// damaged or written by hand): the step to the days table still completes,
// counts them as none, and every line after it is kept.
TEST_F(SummariesTest, ImpossibleValuesNeverStopTheStepToTheDays) {
  {
    testsupport::RawDatabase raw(db);
    ASSERT_TRUE(stats::schema::migrate(raw.handle(), 0, stats::kDayTotalsVersion - 1));
  }
  // 19681 is 2023-11-20: +inf and -inf seconds, seconds below 0, strikes that
  // would overflow a sum, and one sound line; a time that is no whole number.
  sql("INSERT INTO lines(when_utc, mode, course_line, keys, errors, seconds, keys_per_minute, "
      "accuracy, wpm, words, ended, strikes) VALUES"
      "(1700481600, 'drill', 0, 2, 0, 9e999, 1, 100, 1, 1, 'done', 9223372036854775807),"
      "(1700481601, 'drill', 0, 2, 0, -9e999, 1, 100, 1, 1, 'done', 9223372036854775807),"
      "(1700481602, 'drill', 0, 2, 0, -5.0, 1, 100, 1, 1, 'done', -7),"
      "(1700481603, 'drill', 0, 2, 0, 60.0, 2, 100, 1, 1, 'done', 2),"
      "(1e300, 'drill', 0, 2, 0, 1.0, 2, 100, 1, 1, 'done', 2);");
  Store tutor(db);
  tutor.recordLine(line(kNoon + 60, 30));
  EXPECT_FALSE(tutor.failed()) << tutor.failure();
  EXPECT_EQ(sql("PRAGMA user_version"), std::to_string(stats::kSchemaVersion) + ";");
  EXPECT_EQ(sql("SELECT day, lines, strikes, seconds FROM days ORDER BY day"),
            "19681;5;4;90.0;9223372036854775807;1;2;1.0;");
  EXPECT_EQ(tutor.lineCount(), 6u);
  // The day's minutes from seconds no day holds: as many as a count holds;
  // infinite seconds the day before count as none, and so end the streak.
  sql("UPDATE days SET seconds = 1e15 WHERE day = 19681;"
      "INSERT INTO days VALUES(19680, 1, 2, 9e999), (19679, 1, 2, -9e999);");
  const stats::GoalFigures g = tutor.goal(kNoon);
  EXPECT_EQ(g.todayMinutes, UINT32_MAX);
  EXPECT_EQ(g.streak, 1u);
}

}  // namespace
