#pragma once
// morvane --exam-report N: the teacher's screen of an exam's results, a row
// a learner, the fastest net speed first, then the learners of the class
// who practised in the last 28 days and have not taken it. It scrolls as
// the class report does; any other key leaves.

#include <string>

#include "classroom/exams.h"
#include "shell/program.h"

namespace examscreen {
inline constexpr int kLateColumn = 79;  // "L" on a result sent in the grace
}  // namespace examscreen

// Shows the report until a key other than a scrolling key is pressed;
// `server` is the connection string as it may be shown (no password), nowUtc
// tells whether the exam is open.
ProgramResult showExamReport(const stats::ExamReport& report, const std::string& server,
                             int64_t nowUtc);

// The report of exam `id` read from the server at `conninfo`, then shown.
// A server that can not be reached or read, or that has no such exam for
// the role, gives status 1 and its reason.
ProgramResult runExamReport(const std::string& conninfo, int64_t id);
