#pragma once
// What a teacher's report reads from the class server: a row per learner
// and class, and every line a role may read, for the export. Row-level
// security decides whose lines these are: a teacher's role reads everyone's,
// a learner's only their own.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "classroom/pgclient.h"
#include "stats/stats.h"

namespace stats {

inline constexpr uint32_t kLowAccuracy = 90;  // per cent: under it a learner is flagged
inline constexpr int64_t kIdleDays = 7;       // days without practice that flag a learner

struct ClassRow {
  std::string learner, className;
  double weekMinutes = 0;           // practice since Monday 00:00 UTC
  bool hasSpeed = false;            // any completed line
  uint32_t medianKpm = 0;           // of the last 10 completed lines
  bool hasChange = false;           // completed lines four weeks before, too
  int32_t kpmChange = 0;            // against the last 10 of those
  uint32_t accuracy = 0;            // of the last 10 completed lines
  int courseLine = 0;               // of the latest course line; 0 with none
  std::vector<uint32_t> drillKeys;  // keys of the latest drill lines, most struck first
  std::vector<uint32_t> weakKeys;   // the three weakest, weakest first
  int64_t lastDay = 0;              // days since the epoch of the latest line
  bool lowAccuracy = false;         // accuracy under kLowAccuracy
  bool idle = false;                // no line for kIdleDays
};

struct ClassReport {
  bool ok = false;
  std::string error;
  std::vector<ClassRow> rows;  // by class, then learner
};

// className: "" for every class. As seen at nowUtc.
ClassReport readClassReport(PgConnection& connection, const std::string& className, int64_t nowUtc);

// A line as the server keeps it.
struct ServerLine {
  std::string learner, className, id;
  LineRecord line;
};

// Every line the role may read, by learner, class and time; `each` returns
// false to stop. False with the reason in `error` when the reading failed.
bool forEachServerLine(PgConnection& connection, const std::function<bool(const ServerLine&)>& each,
                       std::string& error);

}  // namespace stats
