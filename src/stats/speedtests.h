#pragma once
// What a finished speed test leaves behind: its kind, its figures and its
// strikes, and the book the tests are kept in and their bests read from.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "stats/sql.h"
#include "stats/stats.h"

namespace stats {

// Tests of one kind race each other: the same length in seconds or in
// words, over the same kind of text ("words", "sample", ...).
struct TestKind {
  enum class Unit { seconds, words };
  Unit unit = Unit::seconds;
  uint32_t length = 30;
  std::string text = "words";
  bool operator==(const TestKind&) const = default;
};

// "seconds" or "words", as stored.
const char* unitText(TestKind::Unit unit);
// "30 seconds of words", "50 words of sample": the kind as a person reads it.
std::string kindText(const TestKind& kind);

// One finished test. Speeds are in standard words (five characters) a
// minute, accuracy and consistency in per cent.
struct TestRecord {
  int64_t whenUtc = 0;
  TestKind kind;
  double seconds = 0;
  double netWpm = 0;
  double rawWpm = 0;
  double accuracy = 0;
  double consistency = 0;
  uint32_t correct = 0;
  uint32_t incorrect = 0;
  uint32_t extra = 0;
  uint32_t missed = 0;
  std::vector<KeyStrike> strikes;
  // Whose test it is and where it goes, given by a run with a class server
  // as the test is stored (empty without one; className empty for none).
  std::string learner, server, className;
};

// The most strikes a test keeps: a 600-second test at 300 words a minute.
inline constexpr size_t kMaxTestStrikes = 15000;
// A test faster than this (net words a minute) is not believed; the fastest
// typists on record stay well below it.
inline constexpr double kTooFastTestWpm = 350;

// The strikes packed into a column, 12 bytes each (expected, typed, ms),
// little-endian; and back. A column whose length is not a whole number of
// strikes gives nothing.
std::string packStrikes(const std::vector<KeyStrike>& strikes);
std::vector<KeyStrike> unpackStrikes(const std::string& packed);

// A stored test's columns in the local `tests` table, "when_utc, unit, ...,
// strikes", and a test read back from them, from the column `first` on.
const char* testColumns();
void readTest(const sql::Statement& statement, int first, TestRecord& test);

// One kind of test as the statistics show it.
struct TestSummary {
  TestKind kind;
  uint32_t tests = 0;  // in the time asked for
  double best = 0;     // of every test of the kind
  double last = 0;
  int64_t lastUtc = 0;
};

// A stored test with its number and UUID, for the export.
struct StoredTest {
  int64_t id = 0;
  std::string uuid;
  TestRecord test;
};

// The exam of the server a result is of.
struct ExamOf {
  int64_t exam = 0;
  std::string title;  // UTF-8
  uint32_t minutes = 0;
};

// The most strikes an exam's result keeps: 60 minutes at 300 words a minute.
inline constexpr size_t kMaxExamStrikes = 90000;

// What became of a kept result.
struct ExamResultState {
  bool found = false;
  bool sent = false;
  std::string refused;  // the server's reason ("late"), empty while not refused
};

// A kept result as the learner's results list it.
struct ExamResultRow {
  std::string title;  // UTF-8
  int64_t whenUtc = 0;
  double netWpm = 0, accuracy = 0;
  ExamResultState state;
};

// Where finished tests go and where their bests come from.
class TestBook {
 public:
  virtual ~TestBook() = default;
  // Keeps a finished test; false when it was not kept. Must not throw.
  virtual bool recordTest(const TestRecord& test) noexcept = 0;
  // The best net speed of the tests of that kind, none before the first.
  virtual std::optional<double> bestNetWpm(const TestKind& kind) const = 0;
  // The net speeds of the latest `count` tests of that kind, newest first.
  virtual std::vector<double> recentNetWpm(const TestKind& kind, size_t count) const = 0;
};

}  // namespace stats
