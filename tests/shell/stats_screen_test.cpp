// The statistics screen drawn from databases filled by the store and by the
// tutor itself.

#include "shell/statsscreen.h"

#include <csignal>
#include <functional>
#include <utility>

#include "keyboard/keytable.h"
#include "shell/datafiles.h"
#include "shell/drillcommands.h"
#include "stats/store.h"
#include "tutor_fixture.h"

using testsupport::attr;
using testsupport::code;
using testsupport::dump;
using testsupport::row;
using testsupport::text;

namespace {

constexpr int64_t kNow = 1'700'000'000;  // the scripted calendar: Tuesday 2023-11-14 22:13 UTC
constexpr int64_t kDay = 86400;

// A line of n strikes of `expected`, the first `wrong` of them struck as the
// characters of `as` in turn, ms apart.
stats::LineRecord strikes(char expected, int n, int wrong, const std::string& as, uint32_t ms,
                          int64_t when = kNow) {
  stats::LineRecord r;
  r.whenUtc = when;
  r.mode = "sentence";
  r.keys = static_cast<uint32_t>(n);
  r.errors = static_cast<uint32_t>(wrong);
  r.seconds = n * ms / 1000.0;
  for (int i = 0; i < n; ++i) {
    const char typed = i < wrong ? as[static_cast<size_t>(i) % as.size()] : expected;
    r.strikes.push_back({static_cast<uint8_t>(expected), static_cast<uint8_t>(typed), i == 0 ? 0u : ms});
  }
  return r;
}

// Where the small template puts a key's legend: row 1 from column 7, row 2
// (indent 1) from column 8, five columns apart.
struct Place {
  int x, y;
};
Place placeOf(char c) {
  const int i = c - 'a';
  return i < 13 ? Place{7 + 5 * i, 12} : Place{8 + 5 * (i - 13), 14};
}

class StatsScreenTest : public TutorTest {
 protected:
  std::string db() const { return path("vx.db"); }
  ProgramResult show(const std::vector<std::string>& args) {
    ended = false;
    try {
      return runStatsScreen(args);
    } catch (const ScriptEnd&) {
      ended = true;
      return {-1, {}};
    }
  }
  void fill(const std::vector<stats::LineRecord>& lines) {
    stats::Store store(db());
    for (const auto& l : lines) store.recordLine(l);
    ASSERT_FALSE(store.failed()) << store.failure();
  }
};

TEST_F(StatsScreenTest, KeysAreColouredAndMarkedByTheirErrors) {
  fill({strikes('a', 100, 0, "", 200), strikes('e', 100, 3, "w", 200), strikes('i', 100, 7, "u", 200),
        strikes('o', 100, 15, "p", 200), strikes('t', 100, 30, "r", 200)});
  show(files());
  ASSERT_TRUE(ended);  // waiting for the key that leaves
  const struct {
    char key;
    int colour;
    uint8_t mark;
  } cases[] = {
      {'a', 10, 250},  // under 2 %: light green, ·
      {'e', 2, 176},   // under 5 %: green, ░
      {'i', 14, 177},  // under 10 %: yellow, ▒
      {'o', 12, 178},  // under 20 %: light red, ▓
      {'t', 4, 219},   // 20 % and more: red, █
      {'b', 8, ' '},   // not practised: dim, no mark
      {'z', 8, ' '},
  };
  for (const auto& c : cases) {
    const Place p = placeOf(c.key);
    EXPECT_EQ(code(p.x, p.y), c.key - 32) << c.key << "\n" << dump();
    EXPECT_EQ(attr(p.x, p.y) & 0x0F, c.colour) << c.key;
    EXPECT_EQ(code(p.x + 1, p.y), c.mark) << c.key;
    if (c.mark != ' ') {
      EXPECT_EQ(attr(p.x + 1, p.y) & 0x0F, c.colour) << c.key;
    }
    EXPECT_EQ(attr(p.x, p.y) >> 4, 1) << c.key;  // the blue background of "color"
  }
  // The scale explains the marks.
  EXPECT_EQ(text(2, 11, 26), "Errors per key (last 500):");
}

TEST_F(StatsScreenTest, OnlyTheLatest500StrikesOfAKeyCount) {
  // 600 wrong strikes long ago, then 500 right ones: the key reads clean.
  fill({strikes('a', 600, 600, "s", 100), strikes('a', 500, 0, "", 100)});
  show(files());
  const Place p = placeOf('a');
  EXPECT_EQ(attr(p.x, p.y) & 0x0F, 10);
  EXPECT_EQ(code(p.x + 1, p.y), 250);
}

TEST_F(StatsScreenTest, ChartShowsEachDaysSpeedAsBarsAndItsAccuracy) {
  auto day = [](int64_t when, double seconds, uint32_t errors) {
    stats::LineRecord r = strikes('a', 100, static_cast<int>(errors), "s", 100, when);
    r.seconds = seconds;
    return r;
  };
  fill({day(kNow - 9 * kDay, 20, 0),     // 300 keys/min, 100 %
        day(kNow - 5 * kDay, 40, 10),    // 150 keys/min, 90 %
        day(kNow - 2 * kDay, 100, 20)});  // 60 keys/min, 80 %
  show(files());
  // The scale is 300 keys a minute, a row for each 60, figures on the left.
  EXPECT_EQ(text(2, 3, 4), " 300");
  EXPECT_EQ(text(2, 4, 4), " 240");
  EXPECT_EQ(text(2, 7, 4), "  60");
  EXPECT_EQ(text(68, 3, 4), "100%");
  EXPECT_EQ(text(68, 7, 4), "<85%");
  // Day 1: a full bar; day 2: two full rows and a half; day 3: one row.
  const std::vector<std::string> bars = {"█  ", "█  ", "█▄ ", "██ ", "███"};
  for (int r = 0; r < 5; ++r)
    EXPECT_EQ(text(7, 3 + r, 1) + text(9, 3 + r, 1) + text(11, 3 + r, 1), bars[static_cast<size_t>(r)])
        << "row " << 3 + r << "\n" << dump();
  // Accuracy beside each bar at its height: 100 % top, 90 % middle, 80 % bottom.
  EXPECT_EQ(text(8, 3, 1), "■");
  EXPECT_EQ(text(10, 5, 1), "■");
  EXPECT_EQ(text(12, 7, 1), "■");
  EXPECT_EQ(attr(12, 7) & 0x0F, 12);  // below the scale: light red
  EXPECT_EQ(text(8, 4, 1) + text(10, 4, 1) + text(12, 4, 1), "   ");
  EXPECT_EQ(text(7, 9, 5), "11-05");  // the first day's date under its bar
}

TEST_F(StatsScreenTest, TheFiveWeakestKeysInOrder) {
  fill({strikes('t', 100, 30, "rrry", 200),  // 30 %: r 23 times (r and R are one key), y 7
        strikes('t', 10, 10, "R", 200, kNow + 1),
        strikes('o', 100, 15, "pP", 250),  // 15 %
        strikes('i', 100, 7, "u", 150),    // 7 %
        strikes('e', 100, 3, "w", 150),    // 3 %
        strikes('a', 100, 0, "", 300),     // clean but slow
        strikes('s', 100, 0, "", 120),     // clean and quick: sixth, not shown
        strikes('q', 9, 9, "w", 200)});    // too few strikes to judge
  show(files());
  EXPECT_EQ(text(2, 19, 47), "Weakest Strikes Errors   ms Struck in its place");
  const std::vector<std::string> rows = {
      "T           110    36%  200 R for T: 33 times",
      "O           100    15%  250 P for O: 15 times",
      "I           100     7%  150 U for I: 7 times",
      "E           100     3%  150 W for E: 3 times",
      "A           100     0%  300 none",
  };
  for (size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(text(2, 20 + static_cast<int>(i), static_cast<int>(rows[i].size())), rows[i]) << dump();
  EXPECT_EQ(row(25), " Press any key to leave.");
}

TEST_F(StatsScreenTest, TotalsAndTheWeekAgainstTheWeekBefore) {
  write("vx.rec", "3 725\n");
  auto line = [](int64_t when, double seconds) {
    stats::LineRecord r = strikes('a', 100, 5, "s", 100, when);
    r.seconds = seconds;
    return r;
  };
  fill({line(kNow, 20), line(kNow - 3600, 20),  // this week: 200 keys in 40 s
        line(kNow - 3 * kDay, 30),              // the Saturday before
        line(kNow - 20 * kDay, 30)});           // longer ago
  show(files());
  EXPECT_EQ(text(14, 1, 50), "Practice time 0 Hr 12 Min 5 Sec, 4 lines, 400 keys");
  EXPECT_EQ(row(19).substr(row(19).size() - 21), "This week Week before");
  const std::vector<std::string> rows = {
      "Lines          2           1",
      "Keys         200         100",
      "Keys/min     300         200",
      "Accuracy     95%         95%",
      "Time       0 min       0 min",
  };
  for (size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(text(52, 20 + static_cast<int>(i), static_cast<int>(rows[i].size())), rows[i]) << dump();
}

TEST_F(StatsScreenTest, WithoutStatisticsAFriendlyWordAndTheKeyboardDim) {
  keys().key('x');
  const auto result = show(files({"mono"}));
  EXPECT_FALSE(ended);
  EXPECT_EQ(result.status, 0);
  EXPECT_FALSE(exists("vx.db"));  // looking makes no database
  // What the person saw before the key.
  ScriptedConsole again;
  show(files({"mono"}));
  EXPECT_EQ(text(4, 3, 18), "No statistics yet.");
  EXPECT_NE(row(5).find("Every line you practise"), std::string::npos);
  const Place p = placeOf('a');
  EXPECT_EQ(code(p.x, p.y), 'A');
  EXPECT_EQ(attr(p.x, p.y) & 0x0F, 8);
  EXPECT_EQ(attr(p.x, p.y) >> 4, 0);  // black background for "mono"
  EXPECT_EQ(code(p.x + 1, p.y), ' ');
  EXPECT_EQ(row(20), "");  // no weakest keys, no chart
}

TEST_F(StatsScreenTest, AnyKeyLeavesOntoAClearedBlackScreen) {
  fill({strikes('a', 50, 1, "s", 100)});
  keys().extended(59);  // even a function key
  const auto result = show(files());
  EXPECT_FALSE(ended);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.message, "");
  EXPECT_EQ(row(1), "");
  EXPECT_EQ(attr(1, 1) >> 4, 0);
  EXPECT_EQ(keys().keysLeft(), 0u);
}

TEST_F(StatsScreenTest, AnInterruptEndsItWithTheSignalsStatus) {
  keys().interrupt(SIGTERM, 100);
  const auto result = show(files());
  EXPECT_FALSE(ended);
  EXPECT_EQ(result.status, 128 + SIGTERM);
}

TEST_F(StatsScreenTest, ATemplateThatCannotBeOpenedEndsAsInTheTutor) {
  const auto result = show({path("vx.txt"), path("vxcourse.txt"), path("none.key"), path("vx.rec")});
  EXPECT_FALSE(ended);
  const std::string message = "Error: " + path("none.key") + " can not open keyboard template --Quit now";
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.message, message);
  EXPECT_EQ(text(10, 10, 20), message.substr(0, 20));
}

// The heat is drawn in colours of the screen's own: the key table keeps
// the template's colours, as every later keyboard draws them.
TEST_F(StatsScreenTest, TheHeatMapLeavesTheKeyTableAsTheTemplateSetIt) {
  fill({strikes('a', 100, 0, "", 200), strikes('t', 100, 30, "r", 200)});
  show(files());
  ASSERT_TRUE(ended);
  const auto drawn = keyColor;
  resetKeyTable();
  ASSERT_TRUE(loadKeyTemplate("uk.key", path("uk.key")).loaded);
  EXPECT_EQ(drawn, keyColor);
  EXPECT_EQ(attr(placeOf('t').x, placeOf('t').y) & 0x0F, statsscreen::colourOf(4));
}

// A template name with control characters (as a shell's $'...' gives) is
// shown on the screen as the person gave it, but written to standard error
// with its escape as text, so it cannot recolour the person's terminal; the
// tutor, the drill and this screen load the template the same way.
TEST_F(StatsScreenTest, ATemplateNameIsHarmlessOnStandardErrorInEveryCommand) {
  const std::string name = "bad\033[31mname";
  const std::string message = "Error: bad\\033[31mname can not open keyboard template --Quit now";
  const std::vector<std::string> args = {"a", "b", name};
  const std::pair<const char*, std::function<ProgramResult()>> commands[] = {
      {"stats", [&] { return runStatsScreen(args); }},
      {"tutor", [&] { return runTutor(args); }},
      {"drill", [&] { return runDrill(args, 35); }},
  };
  for (const auto& [command, run] : commands) {
    SCOPED_TRACE(command);
    const ProgramResult result = run();
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.message, message);
    EXPECT_EQ(result.message.find('\033'), std::string::npos);
    // On the screen the escape is a cell of its own: its glyph, not a command.
    EXPECT_EQ(text(10, 10, 15), "Error: bad\u2190[31m");
  }
}

TEST_F(StatsScreenTest, AnUnreadableDatabaseIsReportedNotShown) {
  write("vx.db", std::string(4096, 'x'));
  const auto result = show(files());
  EXPECT_FALSE(ended);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.message.rfind("morvane: can not read the statistics: file is not a database", 0), 0u)
      << result.message;
  EXPECT_EQ(read("vx.db"), std::string(4096, 'x'));
}

// The person practises in the tutor, then looks: their own wrong keys are
// on the keyboard and at the top of the weakest keys.
TEST_F(StatsScreenTest, DrawnFromWhatTheTutorStored) {
  toMenu(keys());
  keys().key('3');
  for (int i = 0; i < 10; ++i) keys().type("rhe sample line", 150).key(' ');
  keys().key(kEsc);
  exitFromMenu(keys());
  run(files());
  ASSERT_FALSE(ended);

  ScriptedConsole screen;
  show(files());
  ASSERT_TRUE(ended);
  const Place t = placeOf('t');
  EXPECT_EQ(attr(t.x, t.y) & 0x0F, 4) << dump();  // every t wrong: red
  EXPECT_EQ(code(t.x + 1, t.y), 219);
  const Place s = placeOf('s');
  EXPECT_EQ(attr(s.x, s.y) & 0x0F, 10);  // never wrong: light green
  EXPECT_EQ(code(s.x + 1, s.y), 250);
  EXPECT_EQ(text(2, 20, 1), "T");
  EXPECT_EQ(text(30, 20, 17), "R for T: 10 times");
  EXPECT_NE(row(1).find("10 lines, 150 keys"), std::string::npos) << row(1);
  EXPECT_EQ(code(placeOf('q').x, 12 + 2), 'Q');  // q: row 2
  EXPECT_EQ(attr(placeOf('q').x, 14) & 0x0F, 8);  // never practised: dim
}

}  // namespace
