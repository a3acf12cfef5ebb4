#pragma once
// What the practice tests share: a small keyboard loaded before each test,
// a scripted console, and readings of the lit keys and finger bars.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "base/cp437.h"
#include "console/colors.h"
#include "console/console.h"
#include "console/scripted.h"
#include "keyboard/keytable.h"
#include "support/key_table_loader.h"
#include "support/screen_expect.h"

namespace practicetest {

// Three digit keys with two-cell legends, then the letters in three rows with
// a comma and a full stop. Every legend is light grey; the finger bars of the
// two hands take colours 2 to 6.
inline constexpr std::string_view kTemplate = R"(
0 1 2 3
3
49 33 14   50 64 13   51 35 12
7 7  7 7  7 7
10
113 81 4  119 87 3  101 69 2  114 82 1  116 84 1
121 89 6  117 85 6  105 73 7  111 79 8  112 80 9
7 7  7 7  7 7  7 7  7 7  7 7  7 7  7 7  7 7  7 7
9
97 65 4  115 83 3  100 68 2  102 70 1  103 71 1
104 72 6  106 74 6  107 75 7  108 76 8
7 7  7 7  7 7  7 7  7 7  7 7  7 7  7 7  7 7
9
122 90 4  120 88 3  99 67 2  118 86 1  98 66 1
110 78 6  109 77 6  44 60 7  46 62 8
7 7  7 7  7 7  7 7  7 7  7 7  7 7  7 7  7 7
2 3 4 5 6 2 3 4 5 6
)";

// Where the practice screens stand the finger bars, by finger number.
inline constexpr std::array<int, 10> kBarColumn = {10, 8, 6, 4, 2, 71, 73, 75, 77, 79};
inline constexpr int kBarBottom = 20;
// A lit key: black on cyan, blinking; a wrong key: black on light grey.
inline constexpr uint8_t kLitKey = attributeOf(color::black + color::blink, color::cyan);
inline constexpr uint8_t kWrongKey = attributeOf(color::black, color::lightGrey);

class PracticeTest : public ::testing::Test {
 protected:
  ScriptedPlatform& script() { return console_->script(); }
  // A new screen and script, for the next case of a table.
  void freshConsole() {
    console_.reset();
    console_.emplace();
  }

  // Types a text so that the watch, started after the first key's beep,
  // reads exactly ms when the last key arrives.
  void typeTimed(std::string_view text, uint32_t ms) {
    script().key(static_cast<uint8_t>(text[0]));
    if (text.size() == 1) return;
    script().key(static_cast<uint8_t>(text[1]), ms + 50);
    script().type(text.substr(2));
  }

  loadedTemplate template_{kTemplate};
  std::optional<ScriptedConsole> console_{std::in_place};
};

// The glyphs of every lit key on the practice keyboard, row by row.
inline std::string litKeys() {
  std::string lit;
  for (int y = 12; y <= 18; y += 2)
    for (int x = 1; x <= Screen::kWidth; ++x)
      if (testsupport::attr(x, y) == kLitKey) lit += cp437::glyphUtf8(testsupport::code(x, y));
  return lit;
}

// The finger whose bar blinks, -1 when none does.
inline int litFinger() {
  for (int f = 0; f < 10; ++f)
    if (testsupport::attr(kBarColumn[static_cast<size_t>(f)], kBarBottom) & color::blink) return f;
  return -1;
}

using testsupport::inside;

}  // namespace practicetest
