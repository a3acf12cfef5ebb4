#pragma once
// The help page, the closing title screen and the time reports.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

extern const std::array<std::string_view, 23> helpRows;
extern const std::array<std::string_view, 17> closingRows;

// The help rows from column 2 on rows 2..24, in white. Neither clears nor waits.
void showHelp();
// The framed closing title, in yellow inside a white frame.
void showClosing();

namespace screen {
// Text at (x, y) in a colour; the right-aligned form ends at column `end`.
void write(int x, int y, int colour, std::string_view text);
void writeRight(int end, int y, int colour, std::string_view text);
}  // namespace screen

// Hours, minutes and seconds of a count of seconds, for the time reports.
struct Hms {
  uint32_t hours, minutes, seconds;
};
Hms splitSeconds(uint32_t t);

// "The total time you spent on practice was: ..." at the cursor.
void showTotalTime(uint32_t totalSeconds);
// "You spent ... typing this time." at the cursor.
void showSpentTime(uint32_t spentSeconds);

// A time as it is said: "1 hour 5 minutes 3 seconds", "0 hours 0 minutes 12 seconds".
std::string spokenTime(uint32_t seconds);
// The rows of a screen's text as one message, read as a person reads them:
// each row trimmed and its runs of blanks made one; a row that goes on in
// small letters joined to the one before by a space, as one sentence; a
// full stop where a paragraph (before an empty row) or a heading ends
// without a mark of its own.
std::string spokenRows(const std::string_view* rows, size_t count);
