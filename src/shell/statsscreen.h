#pragma once
// morvane --stats: how the person types, on one screen. The keyboard of
// their template at the practice keyboard's place, each key coloured and
// marked by its errors; the day's goal and streak and the course line; a
// chart of the last 30 practice days; the best and the last line; the five
// weakest keys and the five weakest pairs of keys; and the totals, this week
// against the week before.

#include <cstdint>
#include <string>
#include <vector>

#include "shell/session.h"
#include "stats/stats.h"

// Screen places, for the person and for the tests.
namespace statsscreen {
inline constexpr int kGoalRow = 2;   // the day's goal, the streak, the course line
inline constexpr int kChartTop = 4;  // rows 4..8 hold the bars
inline constexpr int kChartRows = 5;
inline constexpr int kChartLeft = 7;  // day i: bar at 7 + 2i, accuracy beside it
inline constexpr int kAxisRow = 9;    // the first and the last day's date on it
inline constexpr int kBestRow = 10;   // the best and the last line
inline constexpr int kScaleRow = 11;
inline constexpr int kWeakTop = 19;     // headings; keys and pairs on rows 20..24
inline constexpr int kPairsLeft = 32;   // the weakest pairs beside the keys
inline constexpr int kTotalsLeft = 52;  // this week and the week before, rows 19..24
inline constexpr size_t kDays = 30;
inline constexpr size_t kWindow = stats::kKeyWindow;  // a key's latest strikes
inline constexpr uint32_t kMinStrikes = 10;           // fewer do not name a key or a pair weak

// The step (0 best .. 4 worst) of an error rate; its colour and mark.
int stepOf(uint32_t errors, uint32_t strikes);
int colourOf(int step);
uint8_t markOf(int step);
inline constexpr int kUnpractisedColour = 8;  // dark grey
}  // namespace statsscreen

// The command's body: draws the screen for the session's files and waits
// for one key. The ends are those of runStatsScreen.
void showStatistics(Session& session);

// What the screen shows that the record holds, as the caller knows it now.
struct StatisticsShown {
  uint32_t totalSeconds = 0;
  int16_t coursePosition = 1;
};

// The screen itself, for the session's statistics with the key table as it
// is loaded and the background in force; then one key. False, with the
// reason, when the statistics cannot be read; the screen then holds what was
// drawn before the failure.
bool showStatisticsScreen(const Session& session, const StatisticsShown& shown,
                          std::string& failure);

// Draws the screen for the files the positional arguments name and waits
// for one key. A template that cannot be opened ends as the tutor does
// (its message at (10, 10), status 1); a database that cannot be read gives
// status 1 and the reason for standard error.
ProgramResult runStatsScreen(const std::vector<std::string>& positional);
