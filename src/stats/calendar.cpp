// Days and weeks in UTC, as the store groups its lines.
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
  const year_month_day ymd{sys_days{days{day}}};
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
