#include "shell/demonstrate.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/helpers.h"
#include "console/scripted.h"
#include "keyboard/keytable.h"
#include "shell/datafiles.h"
#include "support/screen_expect.h"
#include "support/small_keyboard.h"
#include "support/temp_folder.h"

namespace {

using testsupport::attr;
using testsupport::code;
using testsupport::row;
using testsupport::rowsAre;

constexpr uint8_t kLit = 176;
constexpr uint8_t kBar = 178;

// The small template's rows, the second indented one column.
const char* const kKeyRow1 = "       A    B    C    D    E    F    G    H    I    J    K    L    M";
const char* const kKeyRow2 =
    "        N    O    P    Q    R    S    T    U    V    W    X    Y    Z";
const char* const kAlphabet = " abcdefghijklmnopqrstuvwxyz";
const char* const kPrompt = "                        Press any key ...";

class DemonstrateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetKeyTable();
    folder_.write("alphabet.key", kSmallTemplate);
    // The start sequence's prompt, in the blinking yellow it leaves in force.
    setColor(14 + 128);
    gotoXY(25, 23);
    putText("Press any key ...");
  }
  void TearDown() override { resetKeyTable(); }
  void run() {
    loadKeyTemplateOrQuit("alphabet.key", path_);
    demonstrate();
  }

  // Whether any cell of the keyboard and palms area is lit or blinking.
  static bool anythingLit() {
    for (int y = 12; y <= 23; ++y)
      for (int x = 1; x <= 80; ++x)
        if (code(x, y) != ' ' && (attr(x, y) & 0x80) != 0 && y != 23) return true;
    for (int x = 1; x <= 80; ++x)
      if (code(x, 23) == kBar && (attr(x, 23) & 0x80) != 0) return true;
    return false;
  }

  ScriptedConsole console_;
  testsupport::TempFolder folder_{"demonstrate"};
  const std::string path_ = folder_.file("alphabet.key");
};

TEST_F(DemonstrateTest, AFullRunTypesTheAlphabetAndLeavesNothingLit) {
  run();
  EXPECT_TRUE(rowsAre(10, {kAlphabet, kAlphabet, "", "", kKeyRow1, "", kKeyRow2}));
  EXPECT_EQ(attr(2, 10) & 0x0F, 10);
  EXPECT_EQ(attr(27, 11) & 0x0F, 15);
  EXPECT_TRUE(rowsAre(
      23, {" ▓ ▓ ▓ ▓ ▓              Press any key ...                             ▓ ▓ ▓ ▓ ▓"}));
  EXPECT_FALSE(anythingLit()) << testsupport::dump();

  auto& script = console_.script();
  EXPECT_EQ(script.tones(), (std::vector<std::pair<unsigned, unsigned>>(26, {400u, 20u})));
  std::vector<unsigned> waits;
  for (unsigned letter = 'a'; letter <= 'z'; ++letter) {
    waits.push_back(20);
    waits.push_back(220 - letter);
  }
  EXPECT_EQ(script.delays(), waits);
  EXPECT_EQ(script.nowMs(), 3393u);
}

TEST_F(DemonstrateTest, AKeyTypedAheadStopsItBeforeAnythingIsDrawn) {
  console_.script().key('x');
  const Screen before = console::screen();
  EXPECT_THROW(run(), vx::keypressed);
  EXPECT_EQ(entryCount, 52);
  EXPECT_TRUE(console::screen() == before) << testsupport::dump();
  EXPECT_TRUE(console_.script().tones().empty());
  EXPECT_EQ(console_.script().keysLeft(), 1u);
}

TEST_F(DemonstrateTest, AKeyStopsItAtTheNextTestAndStaysWaiting) {
  struct Case {
    const char* name;
    uint32_t keyAt;  // ms after the start
    const char* typed;
    int keyColumn;  // the key left lit on row 14
    int barColumn;  // the finger bar left blinking on row 23
  };
  // The letter m beeps from 1650 to 1670 ms and its wait ends at 1781 ms.
  // l is on finger 8 (its bar in column 77), m on finger 6 (column 73).
  const std::vector<Case> cases = {
      {"during the wait after l", 1649, " abcdefghijkl", 63, 77},
      {"while m sounds", 1660, " abcdefghijklm", 68, 73},
      {"during the wait after m", 1700, " abcdefghijklm", 68, 73},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedConsole console;
    resetKeyTable();
    console.script().key('x', c.keyAt);
    EXPECT_THROW(run(), vx::keypressed);
    EXPECT_TRUE(rowsAre(10, {kAlphabet, c.typed}));
    EXPECT_EQ(attr(c.keyColumn, 14), kLit);
    EXPECT_NE(attr(c.barColumn, 23) & 0x80, 0);
    EXPECT_EQ(console.script().keysLeft(), 1u);
    EXPECT_EQ(readKey(), 'x');
  }
}

// The German 3 key and the French ! key give code 21, the section sign.
TEST_F(DemonstrateTest, ShippedLegendsBelowSpaceShowTheirGlyphs) {
  struct Case {
    const char* file;
    int x, y;           // the cell of the section sign
    const char* shown;  // the key's legend from the cell before it
  };
  const std::vector<Case> cases = {{"de.key", 24, 14, "3§"}, {"fr.key", 65, 20, "!§"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ScriptedConsole console;
    resetKeyTable();
    loadKeyTemplateOrQuit(c.file, std::string(MORVANE_SOURCE_DIR "/data/") + c.file);
    demonstrate();
    EXPECT_EQ(console::screen().cell(c.x, c.y).ch, U'§');
    EXPECT_EQ(testsupport::text(c.x - 1, c.y, 2), c.shown);
  }
}

TEST_F(DemonstrateTest, AMissingTemplateEndsTheProgramWithItsName) {
  const std::string expected = "Error: nokeys.key can not open keyboard template --Quit now";
  try {
    loadKeyTemplateOrQuit("nokeys.key", ::testing::TempDir() + "no/such/nokeys.key");
    FAIL() << "the demonstration went on without a template";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status, 1);
    EXPECT_EQ(exit.message, expected);
  }
  EXPECT_TRUE(rowsAre(10, {"         " + expected}));
  EXPECT_EQ(attr(10, 10), 142);
  EXPECT_EQ(attr(68, 10), 142);
  EXPECT_EQ(row(23), kPrompt);
  EXPECT_EQ(entryCount, 0);
}

}  // namespace
