#pragma once
// The help page, the closing title screen and the time reports.

#include <array>
#include <cstdint>
#include <string_view>

extern const std::array<std::string_view, 23> helpRows;
extern const std::array<std::string_view, 17> closingRows;

// The help rows from column 2 on rows 2..24, in white. Neither clears nor waits.
void showHelp();
// The framed closing title, in yellow inside a white frame.
void showClosing();

// Hours, minutes and seconds of a count of seconds, for the time reports.
struct Hms {
  uint32_t hours, minutes, seconds;
};
Hms splitSeconds(uint32_t t);

// "The total time you spent on practice was: ..." at the cursor.
void showTotalTime(uint32_t totalSeconds);
// "You spent ... typing this time." at the cursor.
void showSpentTime(uint32_t spentSeconds);
