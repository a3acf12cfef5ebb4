#pragma once
// The statistics store: every practised line and every key struck in it, in
// an SQLite database beside the record file. A tutor writes each line in one
// transaction when the line ends; the statistics screen, the export and the
// drill read it back.
//
// Nothing here throws into practice: the first failure (a directory that
// cannot be written, a corrupt file, a full disk) is remembered and the store
// stops writing, so the person types on as without it; the shell says once,
// after the terminal is restored, that the statistics were not saved and
// why. A database that another program holds for a while is no failure: the
// lines wait for it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "stats/goal.h"
#include "stats/schema.h"
#include "stats/speedtests.h"
#include "stats/sql.h"
#include "stats/stats.h"

struct sqlite3;

namespace stats {

// The database of a record file, in the record's directory: the record's
// extension replaced by ".db" ("vx.rec" gives "vx.db"), ".db" appended when
// the record has no extension or already ends in ".db" (so the database never
// takes the record's own name).
std::string databasePathFor(const std::string& recordPath);

// The strikes the weakest pairs are taken from.
inline constexpr size_t kPairWindow = 5000;
// How long a write waits for another tutor's transaction on the same database.
inline constexpr int kBusyTimeoutMs = 1000;

// One key's figures over its most recent strikes.
struct KeyFigures {
  uint32_t strikes = 0;  // strikes where one of the key's characters was expected
  uint32_t errors = 0;   // of them, struck wrongly
  uint32_t meanMs =
      0;  // mean time of the right strikes (first keys and pauses over 2 s left out); 0 when none
  // The characters struck in its place, most frequent first (equal counts by code).
  std::vector<std::pair<char32_t, uint32_t>> wrong;
};

// One pair of keys struck one after the other in a line, over its most
// recent strikes: the time is the second key's, from the first (struck
// right) to it; an error a wrong second key.
struct PairFigures {
  uint8_t first = 0, second = 0;
  uint32_t strikes = 0;
  uint32_t errors = 0;
  uint32_t meanMs = 0;  // of the right strikes, pauses over 2 s left out; 0 when none
};

// The best of the completed lines (of kBestLineKeys keys or more, so that a
// line of a key or two does not stand as a record) and the last of them.
struct LineBests {
  bool any = false;
  uint32_t bestKeysPerMinute = 0, bestAccuracy = 0;
  uint32_t lastKeysPerMinute = 0, lastAccuracy = 0;
};
inline constexpr uint32_t kBestLineKeys = 10;

// One practice day (UTC) from its completed lines.
struct DayFigures {
  int64_t day = 0;  // days since the epoch
  uint32_t lines = 0;
  uint64_t keys = 0;
  uint64_t errors = 0;
  double seconds = 0;
  uint32_t keysPerMinute = 0;  // keys * 60 / seconds, truncated; 0 with no timed line
  uint32_t accuracy = 0;       // (keys - errors) * 100 / keys, truncated; 0 with no key
};

// The figures of a stretch of time.
struct PeriodFigures {
  uint64_t lines = 0;    // every stored line
  uint64_t strikes = 0;  // every key struck
  double seconds = 0;
  uint32_t keysPerMinute = 0;  // of the completed lines
  // Of the completed lines' keys and errors and the keys struck in the
  // lines given up (Esc, Enter) with those struck wrongly.
  uint32_t accuracy = 0;
  uint64_t scoredKeys = 0;  // the keys the accuracy is of
};

struct Totals {
  PeriodFigures all;         // lines, strikes and seconds only
  PeriodFigures thisWeek;    // since Monday 00:00 UTC
  PeriodFigures weekBefore;  // the seven days before that
};

struct LineSpeeds {
  std::optional<double> best, average, last;
};

// A stored line with its number, for the export.
struct StoredLine {
  int64_t id = 0;
  LineRecord line;
};

class Store : public LineSink, public StrikeReader, public TestBook {
 public:
  enum class Access {
    write,  // a tutor: the database is created with the first line
    read    // the statistics screen and the export: never created or changed
  };

  explicit Store(std::string databasePath, Access access = Access::write,
                 int busyTimeoutMs = kBusyTimeoutMs);
  ~Store() override;
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // One transaction per line; lines with no key struck are not kept. While
  // another program holds the database (past the busy timeout) a line waits
  // and is written with the next one.
  void recordLine(const LineRecord& line) noexcept override;
  // Opens an existing database and prepares the writing before practice, so
  // that the first line of a run does not wait for it. (A new database is
  // still made with the first line.)
  void prepareToWrite() noexcept;
  // Writes the lines still waiting for the database, one last try; those
  // that cannot be written become the failure. Also when the store goes.
  void finish() noexcept;
  std::vector<KeyStrike> recentStrikes(size_t limit) const override;

  const std::string& path() const { return path_; }
  // Whether the database file is there (for the read side: no statistics yet).
  bool exists() const;
  // Opens the database (once); false when it is not there or failed.
  bool opened() const { return open(); }
  bool failed() const { return !failure_.empty(); }
  // The reason of the first failure, empty while none.
  const std::string& failure() const { return failure_; }
  // "morvane: the statistics were not saved: <reason>" or empty (also when
  // no line came to be saved).
  std::string warning() const;

  // The figures of the most recent `window` strikes where any of the given
  // characters was expected.
  KeyFigures keyFigures(const std::vector<char32_t>& characters, size_t window = kKeyWindow) const;
  // The last `count` practice days up to nowUtc, oldest first.
  std::vector<DayFigures> days(size_t count, int64_t nowUtc) const;
  // Everything, this week (up to nowUtc) and the week before, as seen at
  // nowUtc.
  Totals totals(int64_t nowUtc) const;
  uint64_t lineCount() const;

  // The daily goal in minutes as last set (kDefaultGoalMinutes until then).
  int goalMinutes() const;
  // Keeps the goal until it is set again (a tutor's store; the database is
  // made when it is not there). False when it could not be written.
  bool setGoalMinutes(int minutes);
  // The goal, today's minutes and the streak as seen at nowUtc, from the
  // seconds of every line of every mode.
  GoalFigures goal(int64_t nowUtc) const;
  // The pairs of letters or other printable keys among the latest `window`
  // strikes struck at least `least` times, the weakest first (the higher
  // error rate, then the slower), at most `count` of them.
  std::vector<PairFigures> weakestPairs(size_t count, size_t window = kPairWindow,
                                        uint32_t least = 10) const;
  LineBests lineBests() const;
  // The words a minute of a mode's finished lines: the best, the mean of
  // the latest `latest`, and the last; none of them before the first.
  LineSpeeds lineSpeeds(const std::string& mode, size_t latest = 10) const;
  // Every stored line in the order written, with its strikes. Returns false
  // (and keeps the reason) when the database could not be read to its end.
  bool forEachLine(const std::function<bool(const StoredLine&)>& each) const;

  // speedtests.cpp: one transaction per test; a test too fast to believe
  // (kTooFastTestWpm) or with no strike is not kept.
  bool recordTest(const TestRecord& test) noexcept override;
  std::optional<double> bestNetWpm(const TestKind& kind) const override;
  std::vector<double> recentNetWpm(const TestKind& kind, size_t count) const override;
  // The kinds tested since sinceUtc, the one tested last first, at most
  // `count` of them.
  std::vector<TestSummary> testSummaries(int64_t sinceUtc, size_t count) const;
  // Every stored test in the order kept, with its strikes; false (the
  // reason kept) when they could not be read to the end.
  bool forEachTest(const std::function<bool(const StoredTest&)>& each) const;

  // examresults.cpp: an exam's result (its owner the test's learner, server
  // and class), kept in one transaction whatever its figures: an exam is
  // handed in as it stands, even with nothing typed. Its local number, 0
  // when it could not be kept.
  int64_t recordExamResult(const ExamOf& exam, const TestRecord& test) noexcept;
  ExamResultState examResultState(int64_t localId) const;
  // The latest `count` results kept, the newest first, whoever's they are.
  std::vector<ExamResultRow> examResults(size_t count) const;
  // The exams that learner has a result of here for that server, sent or not.
  std::vector<int64_t> examsTaken(const std::string& learner, const std::string& server) const;

 private:
  struct Closer {
    void operator()(sqlite3* db) const;
  };
  using Statement = sql::Statement;

  // store.cpp: opening, the schema, failures.
  bool open() const;
  bool openToRead() const;
  bool prepareSchema() const;
  bool readVersion(int& version) const;
  // A stored character as a code point, and a code point as stored (-1 for
  // one the database cannot hold), in a database of either kind.
  char32_t characterOf(int stored) const;
  int64_t storedOf(char32_t c) const;
  Statement prepare(const char* sql) const;  // fails the store when SQLite refuses it
  bool exec(const char* sql) const;
  void fail(const std::string& reason) const;
  void failWithDatabase(const char* what) const;
  // writer.cpp
  bool prepareInserts();
  // The lines waiting, and `line` after them, in one transaction.
  bool writeWaiting(const LineRecord* line);
  bool insertLine(const LineRecord& line);
  void giveUpWaiting();
  // queries.cpp
  PeriodFigures period(int64_t from, int64_t to) const;

  std::string path_;
  Access access_;
  int busyTimeoutMs_;
  mutable std::unique_ptr<sqlite3, Closer> db_;
  mutable bool triedOpen_ = false;
  // A database of a version before kCodePointVersion read without being
  // brought up to date (the statistics screen, the export) holds code page
  // 437 codes: they are read as code points.
  mutable bool cp437Codes_ = false;
  // The days table is there (kDayTotalsVersion): the figures of whole days
  // come from it rather than from every line.
  mutable bool dayTotals_ = false;
  // The tests table is there (kTestsVersion).
  mutable bool testsKept_ = false;
  // The exam_results table is there (kExamResultsVersion).
  mutable bool examsKept_ = false;
  mutable std::string failure_;
  Statement insertLine_;
  Statement insertStrike_;
  std::vector<LineRecord> waiting_;  // lines the database was held against
  std::string locked_;               // SQLite's words for why
  bool lineCame_ = false;            // a line with keys was handed to a tutor's store
};

// Hands every line practised while it lives to the store, and ends that when
// it goes (also when the tutor unwinds from an interrupt).
class SinkScope {
 public:
  explicit SinkScope(LineSink& sink) { setSink(&sink); }
  ~SinkScope() { setSink(nullptr); }
  SinkScope(const SinkScope&) = delete;
  SinkScope& operator=(const SinkScope&) = delete;
};

inline constexpr int64_t kDaySeconds = 86400;

// Day number (since the epoch, UTC) of a calendar second, and "YYYY-MM-DD"
// (a day outside the years 0000 to 9999 as the first or the last of them).
int64_t dayOf(int64_t utcSeconds);
std::string dateText(int64_t day);
// The start (UTC seconds) of the Monday-to-Sunday week that holds utcSeconds.
int64_t weekStart(int64_t utcSeconds);

}  // namespace stats
