// The statistics screen drawn from databases filled by the store and by the
// tutor itself.

#include <sys/stat.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <functional>
#include <utility>

#include "base/checked.h"
#include "console/colors.h"
#include "console/console.h"
#include "keyboard/keytable.h"
#include "shell/datafiles.h"
#include "shell/drillcommands.h"
#include "shell/statsscreen.h"
#include "stats/store.h"
#include "support/line_record.h"
#include "support/raw_database.h"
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
  const auto count = checked::narrow<size_t>(n);
  std::string typed(count, expected);
  for (size_t i = 0; i < count && i < checked::narrow<size_t>(wrong); ++i)
    typed[i] = as[i % as.size()];
  return testsupport::lineOf({.sample = std::string(count, expected),
                              .typed = typed,
                              .ms = ms,
                              .when = when,
                              .seconds = static_cast<double>(count) * ms / 1000.0});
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
  fill({strikes('a', 100, 0, "", 200), strikes('e', 100, 3, "w", 200),
        strikes('i', 100, 7, "u", 200), strikes('o', 100, 15, "p", 200),
        strikes('t', 100, 30, "r", 200)});
  show(files());
  ASSERT_TRUE(ended);  // waiting for the key that leaves
  const struct {
    char key;
    int colour;
    uint8_t mark;
  } cases[] = {
      {'a', color::green, 250},         // under 2 %: ·
      {'e', color::cyan, 176},          // under 5 %: ░
      {'i', color::lightMagenta, 177},  // under 10 %: ▒
      {'o', color::yellow, 178},        // under 20 %: ▓
      {'t', color::white, 219},         // 20 % and more: █
      {'b', 8, ' '},                    // not practised: dim, no mark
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
  EXPECT_EQ(attr(p.x, p.y) & 0x0F, color::green);
  EXPECT_EQ(code(p.x + 1, p.y), 250);
}

TEST_F(StatsScreenTest, ChartShowsEachDaysSpeedAsBarsAndItsAccuracy) {
  auto day = [](int64_t when, double seconds, uint32_t errors) {
    stats::LineRecord r = strikes('a', 100, static_cast<int>(errors), "s", 100, when);
    r.seconds = seconds;
    return r;
  };
  fill({day(kNow - 9 * kDay, 20, 0),      // 300 keys/min, 100 %
        day(kNow - 5 * kDay, 40, 10),     // 150 keys/min, 90 %
        day(kNow - 2 * kDay, 100, 20)});  // 60 keys/min, 80 %
  show(files());
  // The scale is 300 keys a minute, a row for each 60, figures on the left.
  EXPECT_EQ(text(2, 4, 4), " 300");
  EXPECT_EQ(text(2, 5, 4), " 240");
  EXPECT_EQ(text(2, 8, 4), "  60");
  EXPECT_EQ(text(68, 4, 4), "100%");
  EXPECT_EQ(text(68, 8, 4), "<85%");
  // Day 1: a full bar; day 2: two full rows and a half; day 3: one row.
  const std::vector<std::string> bars = {"█  ", "█  ", "█▄ ", "██ ", "███"};
  for (int r = 0; r < 5; ++r)
    EXPECT_EQ(text(7, 4 + r, 1) + text(9, 4 + r, 1) + text(11, 4 + r, 1),
              bars[static_cast<size_t>(r)])
        << "row " << 4 + r << "\n"
        << dump();
  // Accuracy beside each bar at its height: 100 % top, 90 % middle, 80 % bottom.
  EXPECT_EQ(text(8, 4, 1), "■");
  EXPECT_EQ(text(10, 6, 1), "■");
  EXPECT_EQ(text(12, 8, 1), "■");
  EXPECT_EQ(attr(12, 8) & 0x0F, 12);  // below the scale: light red
  EXPECT_EQ(text(8, 5, 1) + text(10, 5, 1) + text(12, 5, 1), "   ");
  EXPECT_EQ(text(6, 9, 6), "└11-05");  // the first day's date on the axis under its bar
}

TEST_F(StatsScreenTest, TheFiveWeakestKeysInOrder) {
  fill({strikes('t', 100, 30, "rrry", 200),  // 30 %: r 23 times (r and R are one key), y 7
        strikes('t', 10, 10, "R", 200, kNow + 1), strikes('o', 100, 15, "pP", 250),  // 15 %
        strikes('i', 100, 7, "u", 150),                                              // 7 %
        strikes('e', 100, 3, "w", 150),                                              // 3 %
        strikes('a', 100, 0, "", 300),   // clean but slow
        strikes('s', 100, 0, "", 120),   // clean and quick: sixth, not shown
        strikes('q', 9, 9, "w", 200)});  // too few strikes to judge
  show(files());
  EXPECT_EQ(text(2, 19, 25), "Key  Hits Err   ms Struck");
  const std::vector<std::string> rows = {
      "T    110  36%  200 R 33x", "O    100  15%  250 P 15x", "I    100   7%  150 U 7x",
      "E    100   3%  150 W 3x",  "A    100   0%  300 none",
  };
  for (size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(text(2, 20 + static_cast<int>(i), static_cast<int>(rows[i].size())), rows[i])
        << dump();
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
      "Lines          2           1", "Keys         200         100",
      "Keys/min     300         200", "Accuracy     95%         95%",
      "Time       0 min       0 min",
  };
  for (size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(text(52, 20 + static_cast<int>(i), static_cast<int>(rows[i].size())), rows[i])
        << dump();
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
  EXPECT_EQ(text(4, 4, 18), "No statistics yet.");
  EXPECT_EQ(text(2, 2, 34), "Today 0 of 15 min   Streak 0 days ");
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
  const auto result =
      show({path("vx.txt"), path("vxcourse.txt"), path("none.key"), path("vx.rec")});
  EXPECT_FALSE(ended);
  const std::string message =
      "Error: " + path("none.key") + " can not open keyboard template --Quit now";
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
  EXPECT_EQ(result.message.rfind("morvane: can not read the statistics: file is not a database", 0),
            0u)
      << result.message;
  EXPECT_EQ(read("vx.db"), std::string(4096, 'x'));
}

TEST_F(StatsScreenTest, APipeInTheDatabasesPlaceIsRefusedNotWaitedOn) {
  ASSERT_EQ(mkfifo(db().c_str(), 0600), 0);
  const auto result = show(files());
  EXPECT_FALSE(ended);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.message.rfind("morvane: can not read the statistics: it is not a plain file", 0),
            0u)
      << result.message;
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
  EXPECT_EQ(attr(t.x, t.y) & 0x0F, color::white) << dump();  // every t wrong: the worst
  EXPECT_EQ(code(t.x + 1, t.y), 219);
  const Place s = placeOf('s');
  EXPECT_EQ(attr(s.x, s.y) & 0x0F, color::green);  // never wrong
  EXPECT_EQ(code(s.x + 1, s.y), 250);
  EXPECT_EQ(text(2, 20, 1), "T");
  EXPECT_EQ(text(21, 20, 5), "R 10x");
  EXPECT_NE(row(1).find("10 lines, 150 keys"), std::string::npos) << row(1);
  EXPECT_EQ(code(placeOf('q').x, 12 + 2), 'Q');   // q: row 2
  EXPECT_EQ(attr(placeOf('q').x, 14) & 0x0F, 8);  // never practised: dim
}

TEST(StatsScreenClasses, TheEdgesBelongToTheWorseClass) {
  struct Case {
    uint32_t errors, strikes;
    int step;
  } cases[] = {
      {0, 0, -1},   {0, 500, 0},   {9, 500, 0},   {10, 500, 1},  // 2 %
      {24, 500, 1}, {25, 500, 2},                                // 5 %
      {49, 500, 2}, {50, 500, 3},                                // 10 %
      {99, 500, 3}, {100, 500, 4},                               // 20 %
      {1, 50, 1},   {1, 51, 0},    {500, 500, 4},
  };
  for (const auto& c : cases)
    EXPECT_EQ(statsscreen::stepOf(c.errors, c.strikes), c.step) << c.errors << " of " << c.strikes;
}

// The sixteen colours as a VGA shows them.
constexpr uint32_t kRgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                               0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                               0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

double luminance(int colour) {
  auto channel = [](uint32_t v) {
    const double c = v / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  const uint32_t rgb = kRgb[colour & 15];
  return 0.2126 * channel(rgb >> 16) + 0.7152 * channel((rgb >> 8) & 0xFF) +
         0.0722 * channel(rgb & 0xFF);
}

// How far a colour stands out from a background (1 none .. 21 white on black).
double contrast(int colour, int background) {
  const double a = luminance(colour), b = luminance(background);
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

TEST(StatsScreenClasses, TheMoreErrorsTheMoreAKeyStandsOut) {
  using namespace statsscreen;
  for (const int background : {color::blue, color::black}) {
    SCOPED_TRACE(background);
    double before = contrast(kUnpractisedColour, background);
    for (int step = 0; step <= 4; ++step) {
      const double now = contrast(colourOf(step), background);
      EXPECT_GT(now, before + 0.3) << "step " << step;
      before = now;
    }
    // The two worst classes stand out more than twice as much as the best.
    EXPECT_GT(contrast(colourOf(3), background), 2 * contrast(colourOf(0), background));
  }
  // Without colour the bright ones are bold: the worst classes, never the best.
  EXPECT_LT(colourOf(0), 8);
  EXPECT_LT(colourOf(1), 8);
  EXPECT_GE(colourOf(3), 8);
  EXPECT_GE(colourOf(4), 8);
  // And the marks grow denser with the errors.
  const std::vector<uint8_t> marks = {markOf(0), markOf(1), markOf(2), markOf(3), markOf(4)};
  EXPECT_EQ(marks, (std::vector<uint8_t>{250, 176, 177, 178, 219}));
}

// A completed day of `keys` keys at `kpm` keys a minute (kpm * seconds / 60
// = keys), `errors` of them wrong.
stats::LineRecord dayAt(int64_t when, int keys, double seconds, int errors = 0,
                        stats::LineEnd end = stats::LineEnd::done) {
  stats::LineRecord r = strikes('a', keys, errors, "s", 100, when);
  r.seconds = seconds;
  r.end = end;
  return r;
}

// Day i's bar, rows 4 to 8, top first.
std::string barOf(size_t i) {
  std::string bar;
  for (int y = 4; y <= 8; ++y) bar += text(7 + 2 * static_cast<int>(i), y, 1);
  return bar;
}

TEST_F(StatsScreenTest, TheScaleIsTheFastestDayRoundedUpAndNoBarStandsAboveItsFigure) {
  struct Case {
    std::vector<stats::LineRecord> days;
    std::vector<std::string> labels;  // rows 4..8
    std::vector<std::string> bars;
  } cases[] = {
      // 300 a minute is the scale itself; 150 is two rows and a half; a slow
      // day of 1 a minute still shows a half block.
      {{dayAt(kNow - 3 * kDay, 100, 20), dayAt(kNow - 2 * kDay, 100, 40),
        dayAt(kNow - kDay, 1, 60)},
       {" 300", " 240", " 180", " 120", "  60"},
       {"█████", "  ▄██", "    ▄"}},
      // 348 goes up to 350; its bar is not drawn to 350.
      {{dayAt(kNow - kDay, 58, 10)}, {" 350", " 280", " 210", " 140", "  70"}, {"▄████"}},
      // 301 goes up to 350 too.
      {{dayAt(kNow - kDay, 301, 60)}, {" 350", " 280", " 210", " 140", "  70"}, {" ████"}},
      // Never under 50.
      {{dayAt(kNow - kDay, 49, 60)}, {"  50", "  40", "  30", "  20", "  10"}, {"▄████"}},
      // A pasted line: the scale in thousands, the others a half block.
      {{dayAt(kNow - 2 * kDay, 67, 0.025), dayAt(kNow - kDay, 100, 20)},
       {"160k", "128k", " 96k", " 64k", " 32k"},
       {"█████", "    ▄"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.labels[0]);
    std::filesystem::remove(db());
    fill(c.days);
    ScriptedConsole screen;
    show(files());
    for (int r = 0; r < 5; ++r)
      EXPECT_EQ(text(2, 4 + r, 4), c.labels[static_cast<size_t>(r)]) << dump();
    for (size_t i = 0; i < c.bars.size(); ++i)
      EXPECT_EQ(barOf(i), c.bars[i]) << "day " << i << "\n" << dump();
  }
}

TEST_F(StatsScreenTest, EachDaysAccuracyOnItsRowAndADayOfEscapedLinesEmpty) {
  fill({dayAt(kNow - 6 * kDay, 100, 20, 0),                     // 100 %
        dayAt(kNow - 5 * kDay, 100, 20, 5),                     // 95 %: the 95 % row
        dayAt(kNow - 4 * kDay, 100, 20, 6),                     // 94 %
        dayAt(kNow - 3 * kDay, 100, 20, 15),                    // 85 %
        dayAt(kNow - 2 * kDay, 100, 20, 16),                    // 84 %: below the scale
        dayAt(kNow - kDay, 40, 5, 0, stats::LineEnd::escaped),  // left with Esc only
        dayAt(kNow, 100, 40, 0)});
  show(files());
  const int rows[] = {4, 5, 6, 7, 8};
  for (size_t i = 0; i < 5; ++i) {
    const int x = 8 + 2 * static_cast<int>(i);
    for (int y = 4; y <= 8; ++y)
      EXPECT_EQ(text(x, y, 1), y == rows[i] ? "■" : " ") << "day " << i << " row " << y << "\n"
                                                         << dump();
    EXPECT_EQ(attr(x, rows[i]) & 0x0F, i == 4 ? color::lightRed : color::yellow) << i;
  }
  // The escaped day keeps its place, with no bar and no accuracy.
  for (int y = 4; y <= 8; ++y) EXPECT_EQ(text(17, y, 2), "  ") << y;
  EXPECT_EQ(barOf(6), "  ▄██");
}

TEST_F(StatsScreenTest, LinesDatedAfterNowAreInNoWeekAndNotInTheChart) {
  fill({dayAt(kNow - kDay, 100, 20), dayAt(kNow, 100, 20),
        dayAt(kNow + 1, 100, 10),             // a second ahead
        dayAt(kNow + 400 * kDay, 100, 10)});  // after a clock step
  show(files());
  // Two days, today the last: the faster lines ahead set no scale.
  // The dates on the axis: the first day's alone, the last too near it.
  EXPECT_EQ(text(6, 9, 6),
            "\u2514"
            "11-13");
  EXPECT_EQ(text(12, 9, 6), "\u2500\u2500\u2500\u2500\u2500\u2500") << "no second date";
  EXPECT_EQ(text(2, 4, 4), " 300");
  EXPECT_EQ(barOf(1), "█████");
  EXPECT_EQ(barOf(2), "     ");
  EXPECT_EQ(text(52, 20, 16), "Lines          2");
  EXPECT_EQ(text(52, 22, 16), "Keys/min     300");
}

TEST_F(StatsScreenTest, TheWeekStartsOnMondayAtMidnight) {
  const int64_t monday = stats::weekStart(kNow);
  ASSERT_EQ(stats::dateText(stats::dayOf(monday)), "2023-11-13");
  ASSERT_EQ(monday % kDay, 0);
  fill({dayAt(monday, 100, 20),                   // this week
        dayAt(monday - 1, 100, 30),               // Sunday 23:59:59: the week before
        dayAt(monday - 7 * kDay, 100, 30),        // the Monday before, 00:00
        dayAt(monday - 7 * kDay - 1, 100, 10)});  // neither
  show(files());
  const std::vector<std::string> rows = {
      "Lines          1           2",
      "Keys         100         200",
      "Keys/min     300         200",
  };
  for (size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(text(52, 20 + static_cast<int>(i), static_cast<int>(rows[i].size())), rows[i])
        << dump();
}

// Its accuracy comes from the keys struck in the lines given up.
TEST_F(StatsScreenTest, AWeekWithoutACompletedLineHasNoSpeed) {
  fill({dayAt(kNow, 100, 20, 5), dayAt(kNow - 7 * kDay, 40, 10, 0, stats::LineEnd::escaped)});
  show(files());
  const std::vector<std::string> rows = {
      "Lines          1           1",
      "Keys         100          40",
      "Keys/min     300           -",
      "Accuracy     95%        100%",
  };
  for (size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(text(52, 20 + static_cast<int>(i), static_cast<int>(rows[i].size())), rows[i])
        << dump();
}

TEST_F(StatsScreenTest, TiesAmongTheWeakestGoToTheSlowerThenToTheKeyboardsOrder) {
  fill({strikes('b', 100, 10, "xy", 200),  // 10 %, x and y 5 times each
        strikes('d', 100, 10, "f", 300),   // 10 %, slower
        strikes('c', 100, 10, "f", 300),   // the same as d: c comes first
        strikes('e', 100, 1, "w", 100)});  // one wrong
  show(files());
  const std::vector<std::string> rows = {
      "C    100  10%  300 F 10x",
      "D    100  10%  300 F 10x",
      "B    100  10%  200 X 5x",
      "E    100   1%  100 W 1x",
  };
  // The keys' columns, up to the pairs beside them.
  for (size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(text(2, 20 + static_cast<int>(i), 30),
              rows[i] + std::string(30 - rows[i].size(), ' '))
        << dump();
  EXPECT_EQ(text(2, 24, 30), std::string(30, ' '));
}

TEST_F(StatsScreenTest, ACharacterOnTwoKeysCountsForTheFirstOnly) {
  // The m key also has A, which the a key has already.
  std::string two = kSmallTemplate;
  const size_t m = two.find("109 77 6");
  ASSERT_NE(m, std::string::npos);
  two.replace(m, 8, "109 65 6");
  write("uk.key", two);
  fill({strikes('A', 100, 30, "s", 200)});
  show(files());
  const Place a = placeOf('a');
  const Place mKey = placeOf('m');
  EXPECT_EQ(attr(a.x, a.y) & 0x0F, statsscreen::colourOf(4)) << dump();
  EXPECT_EQ(code(a.x + 1, a.y), 219);
  EXPECT_EQ(attr(mKey.x, mKey.y) & 0x0F, statsscreen::kUnpractisedColour);
  EXPECT_EQ(code(mKey.x + 1, mKey.y), ' ');
  // One key among the weakest, with its 100 strikes once.
  EXPECT_EQ(text(2, 20, 18), "A    100  30%  200");
  EXPECT_EQ(text(2, 21, 30), std::string(30, ' '));
}

}  // namespace

namespace {

// A course of one line at its line is the whole of it.
TEST_F(StatsScreenTest, ACourseOfOneLineIsShownWhole) {
  write("vx.rec", "1 0\n");
  write("vxcourse.txt", "the only line\n");
  fill({strikes('a', 10, 0, "", 100)});
  show(files());
  EXPECT_NE(row(2).find("Course line 1 of 1 (100 %)"), std::string::npos) << row(2);
}

TEST_F(StatsScreenTest, TheGoalTheCourseLineTheBestAndLastLineAndTheWeakestPairs) {
  write("vx.rec", "12 725\n");
  std::string course;
  for (int i = 0; i < 40; ++i) course += "course line\n";
  write("vxcourse.txt", course);
  auto typed = [](const std::string& text, const std::string& as, uint32_t kpm, uint32_t accuracy,
                  int64_t when, double seconds) {
    stats::LineRecord r = testsupport::lineOf(
        {.sample = text, .typed = as, .ms = 150, .when = when, .seconds = seconds});
    r.keysPerMinute = kpm;
    r.accuracy = accuracy;
    return r;
  };
  {
    stats::Store store(db());
    store.setGoalMinutes(20);
  }
  std::vector<stats::LineRecord> lines;
  // Yesterday 20 minutes (the goal met); today 10 so far.
  lines.push_back(typed("the then them", "the then them", 310, 100, kNow - kDay, 1200));
  for (uint32_t i = 0; i < 10; ++i)
    lines.push_back(typed("the then them", i < 4 ? "thx thxn thxm" : "the then them", 280 + i,
                          90 + i, kNow - 600 + i, 60));
  lines.push_back(typed("ab", "ab", 900, 100, kNow, 1));  // too short to be the best
  fill(lines);
  show(files());
  EXPECT_EQ(row(2), " Today 10 of 20 min   Streak 1 day   Course line 12 of 40 (30 %)") << dump();
  EXPECT_EQ(row(10), " Best 310 keys/min 62 WPM  100 %   Last line 289 keys/min 57 WPM  99 %");
  EXPECT_EQ(text(32, 19, 19), "Pair Hits  Err   ms");
  // h-e: wrong 12 times in 33 (4 lines of three); then the pairs with no
  // error, the slowest first and then by their keys.
  EXPECT_EQ(text(32, 20, 19), "he     33  36%  150");
  EXPECT_EQ(attr(32, 20) & 0x0F, statsscreen::colourOf(4));  // 20 % wrong or more, as on the keys
  EXPECT_EQ(text(32, 21, 2), "th");
  // The keys still beside them, the weeks beyond.
  EXPECT_EQ(text(2, 20, 1), "E");
  EXPECT_EQ(text(52, 20, 5), "Lines");
}

// The week's accuracy counts the keys struck in a line given up and those
// struck wrongly there, as the export scores such a line; its speed is of
// the completed lines alone.
TEST_F(StatsScreenTest, TheWeeksAccuracyCountsTheLinesGivenUp) {
  stats::LineRecord givenUp = strikes('a', 10, 5, "s", 100, kNow - 60);
  givenUp.end = stats::LineEnd::escaped;
  givenUp.keys = 30;  // the whole line, as the tutor stores it
  fill({strikes('a', 100, 5, "s", 100, kNow), givenUp});
  show(files());
  // (95 + 5) right of 110 struck.
  EXPECT_EQ(text(52, 22, 16), "Keys/min     600") << dump();
  EXPECT_EQ(text(52, 23, 16), "Accuracy     90%") << dump();
}

// Figures no line can have, or a pasted line's, never push a row past its
// columns: a speed of 168,000 keys a minute, and counts past what a row
// holds, are cut down as the chart's scale is; counts below 0 are none; a
// pair wrong every time keeps a blank before its 100%.
TEST_F(StatsScreenTest, EveryRowKeepsItsColumnsWhateverTheDatabaseHolds) {
  write("vx.rec", "1 4294967295\n");
  stats::LineRecord pasted = strikes('a', 20, 0, "", 0, kNow - kDay);
  pasted.seconds = 20 * 60.0 / 168000;
  pasted.keysPerMinute = 168000;
  pasted.accuracy = 100;
  stats::LineRecord pairs;
  pairs.whenUtc = kNow;
  pairs.mode = "sentence";
  for (int i = 0; i < 13; ++i) {
    pairs.strikes.push_back({U's', U's', 150});
    pairs.strikes.push_back({U';', U'l', 150});
  }
  pairs.keys = 26;
  pairs.errors = 13;
  pairs.seconds = 4;
  pairs.end = stats::LineEnd::escaped;
  // Dated before any calendar: its day on the axis is the first there is.
  const stats::LineRecord ancient = strikes('a', 20, 0, "", 100, INT64_MIN);
  fill({ancient, pasted, pairs});
  ASSERT_TRUE(testsupport::RawDatabase(db()).exec(
      "UPDATE days SET lines = 9223372036854775807, strikes = -5, seconds = -1e308"));
  show(files());
  EXPECT_EQ(row(1), " Statistics  Practice time 1193046 Hr 28 Min 15 Sec, 18E lines, 0 keys")
      << dump();
  // The pasted line is too fast to be any best; the last line is shown as
  // it was.
  EXPECT_EQ(row(10), " Best 0 keys/min 0 WPM  0 %   Last line 168k keys/min 33k WPM  100 %");
  EXPECT_EQ(row(11).substr(0, 16), " Errors per key ");
  EXPECT_EQ(text(2, 4, 4), "168k") << dump();
  EXPECT_EQ(text(7, 9, 5), "01-01") << dump();
  EXPECT_EQ(text(32, 20, 19), "s;     13 100%    -") << dump();
}

}  // namespace

namespace {

stats::TestRecord speedTest(const stats::TestKind& kind, double net, int64_t when) {
  stats::TestRecord t;
  t.whenUtc = when;
  t.kind = kind;
  t.netWpm = net;
  t.strikes = {{U'a', U'a', 0}};
  return t;
}

// Tab turns to the speed tests of the last 30 days, a kind a row, the one
// tested last first; Tab again turns back; another key leaves.
TEST_F(StatsScreenTest, TabTurnsToTheSpeedTestsAndBack) {
  const stats::TestKind thirty{stats::TestKind::Unit::seconds, 30, "words"};
  const stats::TestKind fifty{stats::TestKind::Unit::words, 50, "sample"};
  const stats::TestKind sixty{stats::TestKind::Unit::seconds, 60, "words"};
  {
    stats::Store store(db());
    for (const auto& t :
         {speedTest(thirty, 80.5, kNow - 40 * kDay), speedTest(thirty, 61, kNow - kDay),
          speedTest(fifty, 70, kNow - 2 * kDay), speedTest(thirty, 55.9, kNow - 3600),
          speedTest(sixty, 90, kNow - 31 * kDay)})
      ASSERT_TRUE(store.recordTest(t));
  }
  fill({strikes('a', 20, 0, "", 200)});
  std::optional<Screen> first, second, back;
  const auto keep = [this](std::optional<Screen>& into) {
    return [this, &into] { into = console.script().lastPresented(); };
  };
  keys()
      .action(keep(first), 10)
      .key('\t')
      .action(keep(second), 10)
      .key('\t')
      .action(keep(back), 10)
      .key('x');
  show(files());
  ASSERT_TRUE(first && second && back);
  const auto rowOf = [](const Screen& s, int y) {
    std::string out;
    for (int x = 1; x <= Screen::kWidth; ++x) out += static_cast<char>(s.cell(x, y).ch);
    return out;
  };
  EXPECT_EQ(rowOf(*second, 1).substr(1, 43), "Statistics  Speed tests of the last 30 days");
  // The tests of the 30 days, the best of all the kind's tests, the last
  // and its day. The kind tested only 31 days ago is not shown.
  EXPECT_EQ(rowOf(*second, 4).substr(3, 70),
            "30 seconds of words               2         80         55   2023-11-14");
  EXPECT_EQ(rowOf(*second, 5).substr(3, 70),
            "50 words of sample                1         70         70   2023-11-12");
  EXPECT_EQ(rowOf(*second, 6).substr(3, 70), std::string(70, ' '));
  EXPECT_EQ(rowOf(*second, 25).substr(1, 43), "Tab the first page, any other key to leave.");
  // The first page as it was, both times.
  for (int y = 1; y <= Screen::kHeight; ++y) EXPECT_EQ(rowOf(*back, y), rowOf(*first, y)) << y;
  EXPECT_EQ(rowOf(*first, 25).substr(1, 23), "Press any key to leave.");
  EXPECT_FALSE(ended) << "x left the screen";
}

}  // namespace

namespace {

// Below the tests, the latest exams' results and what became of each: one
// the server refused as late is marked so.
TEST_F(StatsScreenTest, TheTestsPageListsTheExamsAndWhatBecameOfThem) {
  int64_t sent = 0, late = 0;
  {
    stats::Store store(db());
    stats::TestRecord result =
        speedTest({stats::TestKind::Unit::seconds, 120, "exam"}, 31.6, kNow - 2 * kDay);
    result.accuracy = 97.2;
    sent = store.recordExamResult({.exam = 1, .title = "Week one", .minutes = 2}, result);
    result.whenUtc = kNow - kDay;
    late = store.recordExamResult({.exam = 2, .title = "Week two · été", .minutes = 2}, result);
    result.whenUtc = kNow - 3600;
    ASSERT_GT(
        store.recordExamResult({.exam = 3, .title = std::string(40, 'w'), .minutes = 2}, result),
        0);
  }
  {
    testsupport::RawDatabase raw(db());
    ASSERT_TRUE(
        raw.exec("UPDATE exam_results SET sent = 1 WHERE id = " + std::to_string(sent) +
                 "; UPDATE exam_results SET refused = 'late' WHERE id = " + std::to_string(late)));
  }
  fill({strikes('a', 20, 0, "", 200)});
  std::optional<Screen> page;
  keys().key('\t').action([this, &page] { page = console.script().lastPresented(); }, 10).key('x');
  show(files());
  ASSERT_TRUE(page);
  const auto text = [&page](int x, int y, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) cp437::appendUtf8(out, page->cell(x + i, y).ch);
    return out;
  };
  EXPECT_EQ(text(4, 16, 70),
            "Exam                          Net WPM   Accuracy   On          Result ");
  EXPECT_EQ(text(4, 17, 76),
            "wwwwwwwwwwwwwwwwwwwwwwwwwww~       31        97%   2023-11-14  will be sent ");
  EXPECT_EQ(text(4, 18, 76),
            "Week two · été                     31        97%   2023-11-13  refused: late");
  EXPECT_EQ(text(4, 19, 76),
            "Week one                           31        97%   2023-11-12  sent         ");
  EXPECT_EQ(page->cell(67, 18).attr, attributeOf(color::lightRed, color::blue));
}

}  // namespace
