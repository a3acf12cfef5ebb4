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
  // Seconds a damaged database may give (below 0, no number, past any
  // day's) count as none or as the most a count holds.
  const double minutes = now == seconds.end() ? 0 : now->second / 60;
  g.todayMinutes = !(minutes > 0)            ? 0u
                   : minutes >= 4294967295.0 ? UINT32_MAX
                                             : static_cast<uint32_t>(minutes);
  for (int64_t day = met(today) ? today : today - 1; met(day); --day) ++g.streak;
  return g;
}

std::string goalText(const GoalFigures& goal) {
  return "Today " + std::to_string(goal.todayMinutes) + " of " + std::to_string(goal.goalMinutes) +
         " min   Streak " + std::to_string(goal.streak) + (goal.streak == 1 ? " day" : " days");
}

}  // namespace stats
