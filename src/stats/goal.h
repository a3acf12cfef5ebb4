#pragma once
// The daily goal: minutes of practice a day, the minutes practised today and
// the streak of days in a row whose goal was met.

#include <cstdint>
#include <string>
#include <vector>

namespace stats {

inline constexpr int kDefaultGoalMinutes = 15;
inline constexpr int kLeastGoalMinutes = 1;
inline constexpr int kMostGoalMinutes = 600;

// The seconds practised on one calendar day (UTC, as every day of the
// statistics), in every mode.
struct DaySeconds {
  int64_t day = 0;  // days since the epoch
  double seconds = 0;
};

struct GoalFigures {
  int goalMinutes = kDefaultGoalMinutes;
  uint32_t todayMinutes = 0;  // whole minutes practised today
  uint32_t streak = 0;        // days in a row whose goal was met
};

// From the practised days (any order, a day at most once) as seen on
// `today`: the streak runs back from today when today's goal is met, else
// from yesterday, so that it stands until the day is over.
GoalFigures goalFigures(const std::vector<DaySeconds>& days, int goalMinutes, int64_t today);

// "Today 9 of 15 min   Streak 4 days" ("1 day").
std::string goalText(const GoalFigures& goal);

}  // namespace stats
