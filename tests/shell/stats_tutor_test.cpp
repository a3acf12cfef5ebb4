// The tutor and its statistics as a whole: lines practised in every mode
// reach the database beside the record with their figures and keys, and a
// database that cannot be written changes nothing the person sees.

#include <unistd.h>

#include <csignal>
#include <functional>
#include <optional>

#include "stats/store.h"
#include "support/line_record.h"
#include "support/raw_database.h"
#include "tutor_fixture.h"

using testsupport::dump;
using testsupport::row;
using testsupport::text;

namespace {

std::vector<stats::StoredLine> storedLines(const std::string& db) {
  stats::Store reader(db, stats::Store::Access::read);
  std::vector<stats::StoredLine> lines;
  reader.forEachLine([&](const stats::StoredLine& l) {
    lines.push_back(l);
    return true;
  });
  EXPECT_FALSE(reader.failed()) << reader.failure();
  return lines;
}

std::string expectedOf(const stats::LineRecord& r) {
  std::string s;
  for (const auto& k : r.strikes) s += static_cast<char>(k.expected);
  return s;
}
std::string typedOf(const stats::LineRecord& r) {
  std::string s;
  for (const auto& k : r.strikes) s += static_cast<char>(k.typed);
  return s;
}

// The letter drill line for j: "j j ... j", 77 characters.
std::string drillLine() {
  std::string s;
  for (int i = 0; i < 77; ++i) s += i % 2 ? ' ' : 'j';
  return s;
}

class StatsTutorTest : public TutorTest {
 protected:
  std::string db() const { return path("vx.db"); }
};

// One line in each mode, the script ending at the wait after the line (where
// the line modes then show the score): the line is in the database, with the
// figures the score row shows and every key struck.
TEST_F(StatsTutorTest, LinesOfEveryModeAreStoredWithTheirFiguresAndKeys) {
  struct Case {
    const char* mode;
    std::function<void(ScriptedPlatform&)> script;
    std::string sample;
    std::string typed;
    int courseLine;
    bool scoreRow;  // the line modes show the line's score on row 21
  };
  const std::string drill = drillLine();
  std::string drillTyped = drill;
  drillTyped[4] = 'k';
  const std::vector<Case> cases = {
      {"letter",
       [&](ScriptedPlatform& k) { k.key('2').key('j').key(kEnter).type(drillTyped, 100).key(' '); },
       drill, drillTyped, 0, true},
      {"sentence", [](ScriptedPlatform& k) { k.key('3').type("thw sample line", 100).key(' '); },
       "the sample line", "thw sample line", 0, true},
      {"course",
       [](ScriptedPlatform& k) { k.key('1').key('c').type("first course linr", 100).key(' '); },
       "first course line", "first course linr", 1, true},
      {"text", [](ScriptedPlatform& k) { k.key('4').key(kEnter).type("the sample lime", 100); },
       "the sample line", "the sample lime", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    std::filesystem::remove(db());
    ScriptedConsole fresh;
    toMenu(fresh.script());
    c.script(fresh.script());
    const auto result = run(files());
    EXPECT_TRUE(ended);
    EXPECT_EQ(result.message, "");
    const auto lines = storedLines(db());
    ASSERT_EQ(lines.size(), 1u) << dump();
    const stats::LineRecord& r = lines[0].line;
    EXPECT_EQ(r.mode, c.mode);
    EXPECT_EQ(r.courseLine, c.courseLine);
    EXPECT_EQ(r.end, stats::LineEnd::done);
    EXPECT_EQ(r.keys, c.sample.size());
    EXPECT_EQ(r.errors, 1u);
    EXPECT_EQ(r.words, static_cast<uint32_t>(c.mode == std::string("letter") ? 39 : 3));
    EXPECT_EQ(expectedOf(r), c.sample);
    EXPECT_EQ(typedOf(r), c.typed);
    ASSERT_EQ(r.strikes.size(), c.sample.size());
    EXPECT_EQ(r.strikes[0].ms, 0u);
    for (size_t i = 1; i < r.strikes.size(); ++i) EXPECT_EQ(r.strikes[i].ms, 100u) << i;
    // Timed from the first key (its signal aside) to the last.
    const auto gaps = static_cast<double>(c.sample.size() - 1);
    EXPECT_GT(r.seconds, 0.1 * gaps - 0.1);
    EXPECT_LE(r.seconds, 0.1 * gaps);
    EXPECT_EQ(r.accuracy, (c.sample.size() - 1) * 100 / c.sample.size());
    EXPECT_EQ(r.keysPerMinute, static_cast<uint32_t>(r.keys * 60 / r.seconds));
    EXPECT_EQ(r.whenUtc / 1000, 1'700'000'000 / 1000);
    if (c.scoreRow) {
      const std::string shown = "Keys/min: " + std::to_string(r.keysPerMinute) +
                                "  Accuracy: " + std::to_string(r.accuracy) +
                                "%  WPM: " + std::to_string(r.wordsPerMinute);
      EXPECT_EQ(text(7, 21, static_cast<int>(shown.size())), shown);
    }
  }
}

TEST_F(StatsTutorTest, LinesLeftEarlyAreStoredMarkedAndUntypedOnesAreNot) {
  toMenu(keys());
  keys().key('3').type("the", 100).key(kEnter);  // Enter after three keys
  keys().key(kEsc);                              // Esc before a key: the mode ends, no line
  exitFromMenu(keys());
  const auto result = run(files());
  EXPECT_FALSE(ended);
  EXPECT_EQ(result.message, "");
  const auto lines = storedLines(db());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].line.end, stats::LineEnd::skipped);
  EXPECT_EQ(typedOf(lines[0].line), "the");
}

TEST_F(StatsTutorTest, AnInterruptMidLineStoresTheLine) {
  toMenu(keys());
  keys().key('3').type("the sa", 100);
  keys().interrupt(SIGTERM, 300);
  const auto result = run(files());
  EXPECT_FALSE(ended);
  EXPECT_EQ(result.status, 128 + SIGTERM);
  EXPECT_EQ(result.message, "");
  const auto lines = storedLines(db());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].line.mode, "sentence");
  EXPECT_EQ(lines[0].line.end, stats::LineEnd::escaped);
  EXPECT_EQ(typedOf(lines[0].line), "the sa");
  EXPECT_TRUE(exists("vx.rec"));  // the record is saved as before
}

TEST_F(StatsTutorTest, TwoRunsOnOneRecordAddToOneDatabase) {
  for (int i = 0; i < 2; ++i) {
    ScriptedConsole fresh;
    toMenu(fresh.script()).key('3').type("the sample line", 80).key(' ').key(kEsc);
    fresh.script().key(kEsc).key(' ').key(' ');
    run(files());
    EXPECT_FALSE(ended);
  }
  EXPECT_EQ(storedLines(db()).size(), 2u);
}

// A database that cannot be written: the same screens and the same record
// as with none, and one line for standard error at the end.
TEST_F(StatsTutorTest, ADatabaseThatCannotBeWrittenLeavesPracticeAsItIs) {
  // The person's session: a sentence line with its score, then Exit.
  auto session = [](ScriptedPlatform& k, bool toTheEnd) {
    k.key(' ').key(' ').key('3').type("thw sample line", 100).key(' ');
    if (toTheEnd) k.key(kEsc).key(kEsc).key(' ').key(' ');
  };
  auto runOnce = [&](bool toTheEnd, Screen& seen, ProgramResult& result, std::string& record) {
    std::filesystem::remove(path("vx.rec"));
    ScriptedConsole fresh;
    session(fresh.script(), toTheEnd);
    result = run(files());
    seen = console::screen();
    record = read("vx.rec");
  };
  Screen atScore, atEnd;
  ProgramResult scored, whole;
  std::string recordAtScore, record;
  runOnce(false, atScore, scored, recordAtScore);
  runOnce(true, atEnd, whole, record);
  ASSERT_EQ(storedLines(db()).size(), 2u);
  ASSERT_EQ(whole.message, "");

  std::optional<testsupport::RawDatabase> holder;
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"corrupt", [&] { std::ofstream(db(), std::ios::binary) << std::string(8192, '\x5a'); },
       "file is not a database"},
      {"directory", [&] { std::filesystem::create_directory(db()); }, "not a plain file"},
      {"locked",
       [&] {
         stats::Store(db()).recordLine(
             testsupport::lineOf({.sample = "a", .when = 0, .seconds = 1}));
         holder.emplace(db());
         holder->exec("BEGIN EXCLUSIVE");
       },
       "locked"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(db());
    std::filesystem::remove(db() + "-wal");
    std::filesystem::remove(db() + "-shm");
    c.make();
    Screen seen;
    ProgramResult result;
    std::string kept;
    runOnce(false, seen, result, kept);
    EXPECT_TRUE(seen == atScore) << dump();
    runOnce(true, seen, result, kept);
    EXPECT_TRUE(seen == atEnd) << dump();
    EXPECT_EQ(kept, record);
    EXPECT_EQ(whole.status, 0);
    EXPECT_EQ(result.status, 1) << "lines were lost";
    EXPECT_EQ(result.message.rfind("morvane: the statistics were not saved: ", 0), 0u)
        << result.message;
    EXPECT_NE(result.message.find(c.reason), std::string::npos) << result.message;
    EXPECT_EQ(result.message.find('\n'), std::string::npos) << result.message;
    if (holder) {
      holder->exec("ROLLBACK");
      holder.reset();
    }
  }
}

TEST_F(StatsTutorTest, TheWarningFollowsTheTutorsOwnMessage) {
  std::filesystem::create_directory(db());
  toMenu(keys());
  keys().key('3').type("the", 100).interrupt(SIGINT, 100);
  auto result = run(files());
  EXPECT_EQ(result.status, 128 + SIGINT);
  EXPECT_EQ(result.message.rfind("morvane: the statistics were not saved: ", 0), 0u)
      << result.message;

  // A template that cannot be opened: its message first, no warning (no
  // line was practised, so the store was never opened).
  ScriptedConsole fresh;
  result = run({path("vx.txt"), path("vxcourse.txt"), path("none.key"), path("vx.rec")});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.message.find("statistics"), std::string::npos);
}

// Another program holds the database while the fourth of ten lines ends:
// that line waits and goes in with the fifth; all ten are kept, nothing said.
TEST_F(StatsTutorTest, ADatabaseHeldAtOneLineEndLosesNoLine) {
  stats::Store(db()).recordLine(testsupport::lineOf({.sample = "a", .when = 0, .seconds = 1}));
  testsupport::RawDatabase holder(db());
  ASSERT_TRUE(holder.opened()) << holder.error();
  toMenu(keys());
  keys().key('3');
  for (int line = 1; line <= 10; ++line) {
    keys().type("the sample lin", 80);
    if (line == 4) keys().action([&] { holder.exec("BEGIN EXCLUSIVE"); });
    keys().key('e', 80).key(' ');
    if (line == 4) keys().action([&] { holder.exec("COMMIT"); });
  }
  keys().key(27);
  exitFromMenu(keys());
  const auto result = run(files());
  holder.close();
  EXPECT_FALSE(ended);
  EXPECT_EQ(result.message, "");
  const auto lines = storedLines(db());
  ASSERT_EQ(lines.size(), 11u);
  for (size_t i = 1; i < lines.size(); ++i)
    EXPECT_EQ(expectedOf(lines[i].line), "the sample line") << i;
}

TEST_F(StatsTutorTest, NoDatabaseIsMadeByARunWithoutPractice) {
  toMenu(keys());
  exitFromMenu(keys());
  run(files());
  EXPECT_FALSE(exists("vx.db"));
}

}  // namespace
