// Code practice on the screen: one row at a time in file order, the rows
// before it dim above, indentation and what the keyboard cannot type typed
// for the person, blank lines skipped, a split row's mark not typed, and
// the lines kept as mode "code".

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/colors.h"
#include "practice/codelines.h"
#include "practice/modes.h"
#include "practice_fixture.h"
#include "stats/stats.h"
#include "support/kept_lines.h"
#include "support/scripted_keys.h"

namespace {

using practicetest::PracticeTest;
using testsupport::attr;
using testsupport::dump;
using testsupport::inside;
using testsupport::rowsAre;

constexpr char kBackspace = 8;

using testsupport::KeptLines;

class CodePracticeTest : public PracticeTest {
 protected:
  void give(const std::string& name, const std::string& text) {
    code.files.push_back({name, codeRows(text, 4)});
  }
  // Runs the mode until the script ends.
  void practise() {
    codePractice mode(code);
    try {
      mode.run();
      FAIL() << "the mode ended before the script";
    } catch (const ScriptEnd&) {
    }
  }
  CodeText code;
  KeptLines kept;
};

// The keyboard has letters, three digits, ! @ # , . < > and no ( ) = ;.
TEST_F(CodePracticeTest, RowsInFileOrderWithTheRowsBeforeThemDim) {
  // Files with nothing to type come first: they are passed.
  for (int i = 0; i < 10; ++i) give("empty" + std::to_string(i) + ".c", "");
  give("blank.c", "\n\n");
  give("loop.c", "if x\n\n\tgo\n\t\twhile y\nlast\n");
  script().type("if x").key(' ');  // the line, and the key that shows its score
  script().type("go").key(' ');
  practise();
  // The blank line is skipped; the third row stands with the three above it.
  EXPECT_EQ(inside(2), "Code Practice");
  EXPECT_EQ(inside(4), "loop.c, line 4");
  EXPECT_EQ(inside(5), "if x");
  EXPECT_EQ(inside(6), "");
  EXPECT_EQ(inside(7), "    go");
  EXPECT_EQ(inside(8), "        while y") << dump();
  EXPECT_EQ(inside(9), "");
  for (const int y : {5, 7}) EXPECT_EQ(attr(y == 5 ? 2 : 6, y) & 15, color::darkGrey) << y;
  EXPECT_EQ(attr(10, 8) & 15, color::lightGreen);
  // The indentation is typed for the person: the cursor waits at the
  // first character to type, under it.
  EXPECT_EQ(cursorX(), 2 + 8);
  EXPECT_EQ(cursorY(), 9);
  ASSERT_EQ(kept.lines.size(), 2u);
  for (const auto& line : kept.lines) EXPECT_EQ(line.mode, "code");
  EXPECT_EQ(kept.lines[0].keys, 4u);
  EXPECT_EQ(kept.lines[1].keys, 2u);  // "go" alone: the indentation is no key
  EXPECT_EQ(kept.lines[1].errors, 0u);
}

TEST_F(CodePracticeTest, WithTypeIndentTheIndentationIsTyped) {
  give("a.py", "\tgo\n");
  code.typeIndent = true;
  script().type("    g");
  practise();
  EXPECT_EQ(inside(9), "    g");
  EXPECT_EQ(cursorX(), 2 + 5);
}

TEST_F(CodePracticeTest, WhatTheKeyboardCannotTypeIsShownAndPassedOver) {
  give("x.c", "x = (y);\nnext\n");
  // Backspace after "= " rubs out the given "=" with the blank before it.
  script().type("x ").key(kBackspace).type("  y").key(' ');
  practise();
  EXPECT_EQ(inside(7), "x = (y);") << dump();
  EXPECT_EQ(inside(8), "next");
  ASSERT_EQ(kept.lines.size(), 1u);
  const stats::LineRecord& line = kept.lines[0];
  EXPECT_EQ(line.keys, 4u);
  EXPECT_EQ(line.errors, 0u);
  std::string struck;
  for (const auto& k : line.strikes) struck += static_cast<char>(k.typed);
  EXPECT_EQ(struck, "x   y");
}

TEST_F(CodePracticeTest, ASplitRowShowsItsMarkWhichIsNotTyped) {
  std::string words;
  for (int i = 0; i < 20; ++i) words += "word ";
  give("long.txt", words);
  const std::string head = words.substr(0, 74);  // fifteen words
  script().type(head).key(' ');
  practise();
  // The first row, typed, now stands above the rest of its line.
  EXPECT_EQ(inside(7), head + "↩") << dump();
  EXPECT_EQ(attr(2 + 74, 7) & 15, color::darkGrey);
  EXPECT_EQ(inside(8), words.substr(75, 24));
  ASSERT_EQ(kept.lines.size(), 1u);
  EXPECT_EQ(kept.lines[0].keys, 74u);
  EXPECT_EQ(kept.lines[0].end, stats::LineEnd::done);
}

TEST_F(CodePracticeTest, ALineIsSaidWithItsSymbolsNamedAndNotItsIndentation) {
  give("s.c", "\tif a<b, go!\n");
  RecordedSpeech speech;
  script().key(kEsc);
  codePractice mode(code);
  mode.run();
  const std::string cut(RecordingSpeech::kCut);
  EXPECT_EQ(speech.said(),
            (std::vector<std::string>{cut, "Code Practice",
                                      "Press Esc to exit or Enter to go to the next line",
                                      "if, a less than b comma, go exclamation mark"}));
}

TEST_F(CodePracticeTest, CodeWithNothingToTypeSaysSo) {
  give("sym.c", "();\n\n");
  script().key(' ');
  codePractice mode(code);
  mode.run();
  EXPECT_EQ(testsupport::row(10), "   Sorry, the code has no line this keyboard can type.");
}

}  // namespace
