#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "console/colors.h"
#include "console/console.h"
#include "console/platform.h"
#include "console/scripted.h"
#include "practice/modes.h"
#include "support/screen_expect.h"

namespace {

using testsupport::attr;
using testsupport::row;
using testsupport::rowsAre;
using testsupport::text;

const std::string kRuler =
    "----+----+----+----+----+----+----+----+----+----+----+----+----+----+----+";

std::string numberedLines(int count) {
  std::string file;
  for (int i = 1; i <= count; ++i) file += "line " + std::to_string(i) + "\n";
  return file;
}

// A mode on its own sample file, as the menu holds it.
struct Session {
  explicit Session(std::string file) : stream(std::move(file)) {}
  std::istringstream stream;
  textPractice mode{stream};

  // The menu's call; true when the script ran out inside the run.
  bool ranOut() {
    mode.loadSamples();
    try {
      mode.run();
    } catch (const ScriptEnd&) {
      return true;
    }
    return false;
  }
};

class TextPractice : public ::testing::Test {
 protected:
  ScriptedPlatform& script() { return console_.script(); }
  ScriptedConsole console_;
};

TEST_F(TextPractice, AsksForTheNumberOfLines) {
  Session s(numberedLines(3));
  script().type("12");
  EXPECT_TRUE(s.ranOut());
  EXPECT_TRUE(rowsAre(12, {"         How many lines would you practise?", "         ╔════════════╗",
                           "         ║12          ║", "         ╚════════════╝"}));
  EXPECT_EQ(attr(10, 12), color::lightGreen);
  EXPECT_EQ(attr(10, 13), color::lightGreen);
  EXPECT_EQ(attr(11, 14), color::white);
}

TEST_F(TextPractice, ShowsAPageBetweenRulers) {
  Session s(numberedLines(25));
  script().randoms({0}).type("30\r");
  EXPECT_TRUE(s.ranOut());
  EXPECT_TRUE(
      rowsAre(1, {"  " + kRuler, "1 line 1", "2 line 2", "3 line 3", "4 line 4", "5 line 5",
                  "6 line 6", "7 line 7", "8 line 8", "9 line 9", "0 line 10", "",
                  std::string(25, ' ') + "-------- There are more 15 lines to go on ---->>>",
                  "  " + kRuler, ""}));
  EXPECT_EQ(attr(3, 1), color::lightMagenta);
  EXPECT_EQ(attr(1, 2), color::lightGrey);
  EXPECT_EQ(attr(3, 2), color::lightGreen);
  EXPECT_EQ(attr(26, 13), color::lightBlue);
  EXPECT_EQ(attr(50, 13), color::lightMagenta);  // the count
  EXPECT_EQ(attr(53, 13), color::lightBlue);
  EXPECT_EQ(attr(3, 14), color::lightMagenta);
  EXPECT_EQ(console::screen().cursorX(), 3);
  EXPECT_EQ(console::screen().cursorY(), 15);
}

TEST(TextPracticePages, CountTheLinesStillToCome) {
  struct Step {
    int linesSkipped;
    std::string moreRow;
    std::string lastPageRow;
  };
  const std::string more = std::string(25, ' ') + "-------- There are more ";
  const std::vector<Step> steps = {
      {0, more + "15 lines to go on ---->>>", "0 line 10"},
      {10, more + "5 lines to go on ---->>>", "0 line 20"},
      {20, "", "5 line 25"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.linesSkipped);
    ScriptedConsole fresh;
    Session s(numberedLines(25));
    fresh.script().randoms({20000}).type("30\r");
    for (int i = 0; i < step.linesSkipped; ++i) fresh.script().key('\r', 100);
    EXPECT_TRUE(s.ranOut());
    EXPECT_EQ(row(13), step.moreRow);
    const int lastRow = step.linesSkipped == 20 ? 6 : 11;
    EXPECT_EQ(row(lastRow), step.lastPageRow);
    EXPECT_EQ(row(lastRow + 1), "");
  }
}

TEST(TextPracticeBlock, IsChosenFromTheAnswerAndARandomStart) {
  struct Case {
    const char* name;
    int fileLines;
    std::string answer;
    int random;
    int firstLine;
    int pageLines;
    int more;  // 0: no "There are more" row
  };
  const std::vector<Case> cases = {
      {"more than the file: all of it", 25, "30\r", 20000, 1, 10, 15},
      {"Enter alone, few lines: start forced to 0", 4, "\r", 30000, 1, 4, 0},
      {"Enter alone: a page of 10", 40, "\r", 16384, 21, 10, 0},
      {"0 means 10", 40, "0\r", 16384, 21, 10, 0},
      {"65536 wraps to 0, means 10", 40, "65536\r", 16384, 21, 10, 0},
      {"40000 wraps below 0, means 10", 40, "40000\r", 0, 1, 10, 0},
      {"late start moved back", 40, "10\r", 32767, 31, 10, 0},
      {"exactly 10 lines", 10, "10\r", 12345, 1, 10, 0},
      {"one line", 40, "1\r", 32767, 40, 1, 0},
      {"12 of 40", 40, "12\r", 8192, 11, 10, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedConsole fresh;
    Session s(numberedLines(c.fileLines));
    fresh.script().randoms({c.random}).type(c.answer);
    EXPECT_TRUE(s.ranOut());
    const int lastLine = c.firstLine + c.pageLines - 1;
    EXPECT_EQ(row(2), "1 line " + std::to_string(c.firstLine));
    EXPECT_EQ(row(1 + c.pageLines),
              std::to_string(c.pageLines % 10) + " line " + std::to_string(lastLine));
    if (c.pageLines < 10) {
      EXPECT_EQ(row(2 + c.pageLines), "");
    }
    EXPECT_EQ(row(13), c.more == 0 ? ""
                                   : std::string(25, ' ') + "-------- There are more " +
                                         std::to_string(c.more) + " lines to go on ---->>>");
  }
}

// Twelve lines of 50 characters, 110 words in all.
std::string scoreExampleFile() {
  std::string file;
  for (int i = 0; i < 12; ++i) {
    const int words = i < 10 ? 9 : 10;
    std::string line;
    for (int w = 0; w < words - 1; ++w) line += (words == 9 ? "abcde " : "abcd ");
    line += std::string(50 - line.size(), 'z');
    file += line + "\n";
  }
  return file;
}

TEST_F(TextPractice, ScoresTheRun) {
  const std::string file = scoreExampleFile();
  Session s(file);
  script().randoms({0}).type("12\r");
  // Every character of the block, the first 15 typed wrong, and a pause key
  // after each line.
  std::vector<int> keys;
  for (char c : file) {
    if (c == '\n') {
      keys.push_back(' ');
    } else {
      keys.push_back(keys.size() < 15 ? '#' : static_cast<uint8_t>(c));
    }
  }
  // The watch starts after the first key's 50 ms beep and stops at the last
  // line's pause key: 610 keys 245 ms apart and a last one 600 ms later make
  // 150.0 s.
  for (size_t i = 0; i < keys.size(); ++i) {
    const uint32_t after = i == 0 ? 0 : i + 1 == keys.size() ? 600 : 245;
    script().key(keys[i], after);
  }
  script().key('\r');  // leaves the score
  EXPECT_FALSE(s.ranOut());
  EXPECT_EQ(script().keysLeft(), 0u);
  EXPECT_EQ(row(14), "        Keys/min: 240  Accuracy: 97%  WPM: 44  Words: 110");
  EXPECT_EQ(row(15), "");
  EXPECT_EQ(attr(9, 14), color::lightMagenta);
  EXPECT_EQ(s.mode.practiceSeconds(), 150u);
  EXPECT_EQ(script().tones(), (std::vector<std::pair<unsigned, unsigned>>{{500, 50}}));
}

TEST_F(TextPractice, EnterLeavesTheRestOfTheLineAsErrors) {
  const std::string forty = "the quick brown fox jumps over a lazy do";
  ASSERT_EQ(forty.size(), 40u);
  Session s(forty + "\nok\n");
  script().randoms({0}).type("2\r");
  script().type("the q", 200).key('\r', 200);
  script().type("ok", 200).key(' ', 200);
  script().key(' ');  // leaves the score
  EXPECT_FALSE(s.ranOut());
  // 42 keys in 1.55 s, 35 of them never typed; all 10 words count.
  EXPECT_EQ(row(14), "        Keys/min: 1625  Accuracy: 16%  WPM: 387  Words: 10");
  EXPECT_EQ(row(15),
            "          "
            " Could you really type so fast?");
  EXPECT_EQ(attr(11, 15), color::yellow);
}

TEST(TextPracticeLeftOut, DotsFollowTheTypedPartInTheColourInForce) {
  struct Case {
    const char* typed;
    std::string row;
    uint8_t dotsAttr;
  };
  const std::vector<Case> cases = {
      {"the q", "  the q...", color::white},
      {"#", "  #...", color::lightGrey},  // no right key yet on this page
      {"", "  ...", color::lightGrey},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    ScriptedConsole console;
    Session s("the quick brown fox jumps over a lazy do\nok\n");
    console.script().randoms({0}).type("2\r").type(c.typed).key('\r');
    EXPECT_TRUE(s.ranOut());  // while the second line waits for its first key
    EXPECT_EQ(row(15), c.row);
    const int dots = 3 + static_cast<int>(std::string(c.typed).size());
    EXPECT_EQ(text(dots, 15, 3), "...");
    EXPECT_EQ(attr(dots, 15), c.dotsAttr);
    EXPECT_EQ(console::screen().cursorY(), 16);
  }
}

TEST_F(TextPractice, EscInTheSecondLineEndsAtOnceAndCountsTheTime) {
  Session s(numberedLines(3));
  script().randoms({0}).type("3\r");
  script().key('l').type("ine 1", 100).key(' ', 1000);  // pause key at 1.5 s
  script().type("li", 100).key(27, 8000);               // Esc at 9.7 s
  EXPECT_FALSE(s.ranOut());                             // no wait after Esc
  EXPECT_EQ(script().keysLeft(), 0u);
  EXPECT_TRUE(rowsAre(1, std::vector<std::string>(25, "")));  // no score
  EXPECT_EQ(s.mode.practiceSeconds(), 9u);                    // 9.65 s from the first key's beep
}

TEST(TextPracticePause, KeyAfterACompletedLineIsNotTyped) {
  struct Case {
    const char* name;
    bool extended;
    int code;
  };
  const std::vector<Case> cases = {
      {"the next line's first letter", false, 'c'},
      {"Esc", false, 27},
      {"Enter", false, 13},
      {"an arrow key, whose second code is a letter", true, 75},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedConsole console;
    Session s("ab\ncd\n");
    console.script().randoms({0}).type("2\r").type("ab");
    if (c.extended) {
      console.script().extended(c.code);
    } else {
      console.script().key(c.code);
    }
    console.script().key('c');
    EXPECT_TRUE(s.ranOut());
    EXPECT_EQ(row(15), "  ab");
    EXPECT_EQ(row(16), "  c");
    EXPECT_EQ(attr(3, 16), color::white);
  }
}

TEST(TextPracticeBackspace, KeepsTheMarkOfTheRubbedOutPosition) {
  struct Case {
    const char* typed;
    const char* accuracy;
  };
  const std::vector<Case> cases = {
      {"a\b\r", "Accuracy: 33%"},   // a stays right; b and c left out
      {"x\b\r", "Accuracy: 0%"},    // x stays wrong
      {"x\ba\r", "Accuracy: 33%"},  // the last key typed at a position counts
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    ScriptedConsole console;
    Session s("abc\n");
    console.script().randoms({0}).type("1\r").type(c.typed, 1000).key(' ');
    EXPECT_FALSE(s.ranOut());
    EXPECT_NE(row(14).find(c.accuracy), std::string::npos) << row(14);
  }
}

TEST_F(TextPractice, SecondsAddUpOverRunsWithTheFractionsDropped) {
  Session s("ab\n");
  for (uint32_t expected : {60u, 120u}) {
    // From the first key's beep to the pause key: 60.4 s.
    script().randoms({0}).type("1\r").key('a').key('b', 200).key(' ', 60250).key(' ');
    EXPECT_FALSE(s.ranOut());
    EXPECT_EQ(s.mode.practiceSeconds(), expected);
  }
  EXPECT_EQ(row(14), "        Keys/min: 1  Accuracy: 100%  WPM: 0  Words: 1");
}

TEST_F(TextPractice, EmptyFileIsReportedAndNothingTimed) {
  for (const char* file : {"",
                           "\x1A"
                           "text after the end\n"}) {
    Session s(file);
    // Both codes of an extended key are taken by the wait, none left to the menu.
    script().extended(72, 5000);
    EXPECT_FALSE(s.ranOut());
    EXPECT_EQ(script().keysLeft(), 0u);
    EXPECT_EQ(row(10), "   Sorry, the sample file may be empty.");
    EXPECT_EQ(attr(4, 10), color::yellow);
    EXPECT_EQ(s.mode.practiceSeconds(), 0u);
    EXPECT_TRUE(script().tones().empty());
  }
}

TEST_F(TextPractice, EmptyLinesGiveNoScore) {
  Session s("\n\n");
  // Enter ends the first line and starts the watch; a Tab ends the second,
  // and its pause key stops the watch 3.95 s later.
  script().randoms({0}).type("2\r").key('\r', 1000).key('\t', 3000).key(' ', 1000).key(' ');
  EXPECT_FALSE(s.ranOut());
  EXPECT_EQ(script().keysLeft(), 0u);
  EXPECT_EQ(row(14), "");
  EXPECT_EQ(script().tones().size(), 1u);
  EXPECT_EQ(s.mode.practiceSeconds(), 3u);
}

TEST(TextPracticeInterrupt, KeepsTheSecondsPractisedSoFar) {
  struct Case {
    const char* name;
    std::string afterAnswer;  // keys typed before the interrupt
    uint32_t seconds;
  };
  // The watch starts 50 ms after the first key (its beep); the keys come a
  // second apart and the interrupt 3 s after the last of them.
  const std::vector<Case> cases = {
      {"at the question", "", 0},
      {"in the middle of a line", "ab", 3},
      {"at the pause after the last line", "abc", 4},
      {"at the score, counted only once", "abc ", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedConsole console;
    Session s("abc\n");
    auto& script = console.script();
    script.randoms({0});
    if (c.afterAnswer.empty()) {
      script.key('1');
    } else {
      script.type("1\r").key(static_cast<uint8_t>(c.afterAnswer[0]));
      script.type(c.afterAnswer.substr(1), 1000);
    }
    script.interrupt(2, 3000);
    s.mode.loadSamples();
    EXPECT_THROW(s.mode.run(), Interrupted);
    EXPECT_EQ(s.mode.practiceSeconds(), c.seconds);
  }
}

}  // namespace
