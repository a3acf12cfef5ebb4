// Days and weeks in UTC, as the store groups its lines.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "stats/store.h"

namespace stats {

namespace {

int64_t floorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace

int64_t dayOf(int64_t utcSeconds) { return floorDiv(utcSeconds, kDaySeconds); }

std::string dateText(int64_t day) {
  using namespace std::chrono;
  // The calendar's arithmetic holds for the years of four digits; a day a
  // damaged database gives outside them is shown as their first or last.
  constexpr int64_t kFirstDay = -719'528;  // 0000-01-01
  constexpr int64_t kLastDay = 2'932'896;  // 9999-12-31
  const year_month_day ymd{sys_days{days{std::clamp(day, kFirstDay, kLastDay)}}};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
  return text;
}

int64_t weekStart(int64_t utcSeconds) {
  const int64_t day = dayOf(utcSeconds);
  // The epoch's first day was a Thursday: day + 3 counts from a Monday.
  const int64_t sinceMonday = ((day + 3) % 7 + 7) % 7;
  return (day - sinceMonday) * kDaySeconds;
}

}  // namespace stats
