#pragma once
// The help page and the closing title screen.

#include <array>
#include <string_view>

extern const std::array<std::string_view, 23> helpRows;
extern const std::array<std::string_view, 17> closingRows;

// The help rows from column 2 on rows 2..24, in white. Neither clears nor waits.
void showHelp();
// The framed closing title, in yellow inside a white frame.
void showClosing();
