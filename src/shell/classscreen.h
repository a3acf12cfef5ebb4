#pragma once
// morvane --class-report: the teacher's screen, a row per learner of the
// class (or of every class) from the class server, flags for accuracy under
// 90 % and a week without practice. The arrow keys and PgUp/PgDn scroll a
// long class; any other key leaves.

#include <string>

#include "classroom/classreport.h"
#include "shell/program.h"

namespace classscreen {
inline constexpr int kHeadRow = 3;
inline constexpr int kFirstRow = 4;
inline constexpr int kRows = 19;  // learners on the screen at once: rows 4..22
inline constexpr int kLegendRow = 24;
inline constexpr int kKeysRow = 25;

// A name from the server, as the characters it holds (UTF-8; a byte that
// is not is shown as U+FFFD, a control character as "?"), cut to `width`
// characters, a cut one ending in "~" so it is not taken for another's.
void writeName(int x, int y, int colour, const std::string& name, size_t width);
}  // namespace classscreen

// Shows the report until a key other than a scrolling key is pressed.
// `className` is the class asked for ("" for all); `server` the connection
// string as it may be shown (no password).
ProgramResult showClassReport(const stats::ClassReport& report, const std::string& className,
                              const std::string& server, int64_t nowUtc);

// The report read from the server at `conninfo`, then shown. A server that
// can not be reached or read gives status 1 and its reason.
ProgramResult runClassReport(const std::string& conninfo, const std::string& className);
