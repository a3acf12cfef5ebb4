#pragma once
// morvane --class-report: the teacher's screen, a row per learner of the
// class (or of every class) from the class server, flags for accuracy under
// 90 % and a week without practice. The arrow keys and PgUp/PgDn scroll a
// long class; any other key leaves.

#include <cstddef>
#include <string>
#include <string_view>

#include "classroom/classreport.h"
#include "shell/program.h"

namespace classscreen {
inline constexpr int kHeadRow = 3;
inline constexpr int kFirstRow = 4;
inline constexpr int kRows = 19;  // learners on the screen at once: rows 4..22
inline constexpr int kLegendRow = 24;
inline constexpr int kKeysRow = 25;
inline constexpr std::string_view kKeys = "Up, Down, PgUp, PgDn scroll; any other key leaves.";

// A name from the server, as the characters it holds (UTF-8; a byte that
// is not is shown as U+FFFD, a control character as "?"), at most `width`
// characters: a cut name ends in "~" so it is not taken for another's.
void writeName(int x, int y, int colour, const std::string& name, size_t width);
// The keys line, and where the rows shown stand among `count` ("20-38 of
// 45") when they do not all fit.
void drawKeys(size_t top, size_t count);
// Waits for a key with the cursor at the end of the keys line: a scrolling
// key moves `top` over `count` rows and gives true; any other gives false.
bool scroll(size_t& top, size_t count);
// The scrolling key of scan code `scan` moves `top` over `count` rows and
// gives true; any other scan code gives false.
bool scrollKey(int scan, size_t& top, size_t count);
}  // namespace classscreen

// Shows the report until a key other than a scrolling key is pressed.
// `className` is the class asked for ("" for all); `server` the connection
// string as it may be shown (no password).
ProgramResult showClassReport(const stats::ClassReport& report, const std::string& className,
                              const std::string& server, int64_t nowUtc);

// The report read from the server at `conninfo`, then shown. A server that
// can not be reached or read gives status 1 and its reason.
ProgramResult runClassReport(const std::string& conninfo, const std::string& className);
