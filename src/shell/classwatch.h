#pragma once
// morvane --class-watch: the teacher's live board of the class, a row per
// learner who practised today (their mode, their last line's speed and
// accuracy, today's minutes, when that line arrived), read again within a
// moment of each line reaching the server. A row turns light grey after 5
// minutes without a line; row 24 says when the server is lost and found
// again. The arrow keys and PgUp/PgDn scroll; any other key leaves.

#include <string>

#include "classroom/classboard.h"
#include "shell/program.h"

namespace classwatch {
inline constexpr int kHeadRow = 3;
inline constexpr int kFirstRow = 4;
inline constexpr int kRows = 19;  // learners on the screen at once: rows 4..22
inline constexpr int kLegendRow = 23;
inline constexpr int kStatusRow = 24;
inline constexpr int kKeysRow = 25;
}  // namespace classwatch

// Shows the board, opened already, until a key other than a scrolling key
// is pressed, and watches the server meanwhile.
ProgramResult showClassBoard(stats::ClassBoard& board, const std::string& className,
                             const std::string& server);

// The board of the server at `conninfo`: a server that can not be reached
// or read at the start gives status 1 and its reason.
ProgramResult runClassWatch(const std::string& conninfo, const std::string& className,
                            const stats::BoardTiming& timing = {});
