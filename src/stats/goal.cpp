/*
 * Sums the practised seconds by day, then derives today's whole minutes and the streak from those
 * sums alone.
 */
#include "stats/goal.h"

#include <map>

namespace stats {

GoalFigures goalFigures(const std::vector<DaySeconds>& days, int goalMinutes, int64_t today) {
  std::map<int64_t, double> seconds;
  for (const DaySeconds& d : days) seconds[d.day] += d.seconds;
  const double goalSeconds = 60.0 * goalMinutes;
  auto met = [&](int64_t day) {
    const auto at = seconds.find(day);
    return at != seconds.end() && at->second >= goalSeconds;
  };
  GoalFigures g;
  g.goalMinutes = goalMinutes;
  const auto now = seconds.find(today);
  g.todayMinutes = now == seconds.end() ? 0 : static_cast<uint32_t>(now->second / 60);
  // With goals met on days 8 and 9 but not yet on today, 10, the walk starts at 9 and gives 2; a
  // day missing from the map ends it.
  for (int64_t day = met(today) ? today : today - 1; met(day); --day) ++g.streak;
  return g;
}

std::string goalText(const GoalFigures& goal) {
  return "Today " + std::to_string(goal.todayMinutes) + " of " + std::to_string(goal.goalMinutes) +
         " min   Streak " + std::to_string(goal.streak) + (goal.streak == 1 ? " day" : " days");
}

}  // namespace stats
