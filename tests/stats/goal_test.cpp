// The daily goal's figures: today's minutes and the streak across days.

#include "stats/goal.h"

#include <gtest/gtest.h>

namespace {

using stats::DaySeconds;
using stats::goalFigures;

TEST(Goal, TheStreakCountsTheDaysInARowWhoseGoalWasMetUpToToday) {
  constexpr int64_t kToday = 20000;
  struct Case {
    const char* what;
    std::vector<DaySeconds> days;
    uint32_t todayMinutes, streak;
  };
  // The goal is 15 minutes, so a day needs 900 seconds and 899 breaks the streak. Minutes are
  // rounded down: 539 seconds show as 8. Today falling short does not end a streak, since the day
  // is not over; counting then starts from yesterday.
  const Case cases[] = {
      {"nothing practised", {}, 0, 0},
      {"today met alone", {{kToday, 900}}, 15, 1},
      {"today short of the goal, the days before met: the streak stands",
       {{kToday, 539}, {kToday - 1, 900}, {kToday - 2, 1000}},
       8,
       2},
      {"today met after three met days",
       {{kToday, 960}, {kToday - 1, 900}, {kToday - 2, 901}, {kToday - 3, 3600}},
       16,
       4},
      {"a day missed breaks it", {{kToday, 900}, {kToday - 1, 899}, {kToday - 2, 900}}, 15, 1},
      {"a day with no practice breaks it", {{kToday, 900}, {kToday - 2, 900}}, 15, 1},
      {"yesterday not met and today not yet: none", {{kToday, 100}, {kToday - 2, 900}}, 1, 0},
      {"a day given in two parts is added up", {{kToday, 450}, {kToday, 450}}, 15, 1},
      {"days after today do not count", {{kToday + 1, 900}}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The days are passed as listed, in no fixed order and with repeats, so goalFigures has to add
    // up parts of the same day.
    const stats::GoalFigures g = goalFigures(c.days, 15, kToday);
    EXPECT_EQ(g.goalMinutes, 15);
    EXPECT_EQ(g.todayMinutes, c.todayMinutes);
    EXPECT_EQ(g.streak, c.streak);
  }
}

TEST(Goal, TheGoalRowSaysTodaysMinutesOfTheGoalAndTheStreak) {
  // The figures are goal, today's minutes and streak, in that order. Only a streak of 1 takes the
  // singular, and minutes beyond the goal are shown uncapped.
  EXPECT_EQ(stats::goalText({15, 9, 4}), "Today 9 of 15 min   Streak 4 days");
  EXPECT_EQ(stats::goalText({600, 0, 1}), "Today 0 of 600 min   Streak 1 day");
  EXPECT_EQ(stats::goalText({1, 75, 0}), "Today 75 of 1 min   Streak 0 days");
}

}  // namespace
