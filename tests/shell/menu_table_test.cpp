// The main menu drawn, said and chosen from its table: a row more is a mode
// more, and a hint with a condition shows, is said and opens only while the
// condition holds.

#include <string>
#include <vector>

#include "console/colors.h"
#include "console/helpers.h"
#include "console/scripted.h"
#include "shell/menumode.h"
#include "shell/session.h"
#include "support/screen_expect.h"
#include "tutor_fixture.h"

using testsupport::attr;
using testsupport::row;
using testsupport::text;

namespace {

bool examOpen = false;
int examsTaken = 0;

// A mode of the test's own: it counts its openings and draws its name.
class ExamMode : public MenuMode {
 public:
  bool open(MenuRun&) override {
    ++examsTaken;
    gotoXY(2, 2);
    putText("Exam");
    readKey();
    return true;
  }
};

std::vector<MenuRow> menuWithExam() {
  std::vector<MenuRow> rows(mainMenu().begin(), mainMenu().end());
  rows.push_back(
      {.keys = "Xx",
       .hintKey = "X",
       .hintName = "Exam",
       .hintShown = [](const MenuRun&) { return examOpen; },
       .make = [](MenuRun&) -> std::unique_ptr<MenuMode> { return std::make_unique<ExamMode>(); }});
  return rows;
}

class MenuTableTest : public TutorTest {
 protected:
  // The menu of the table from the start of the tutor's menu; the script
  // stops it where the test looks.
  void runMenu(const std::vector<MenuRow>& rows) {
    ended = false;
    try {
      runInSession(files(), [&rows](Session& session) {
        session.loadTemplate();
        menuLoop(session, rows);
      });
    } catch (const ScriptEnd&) {
      ended = true;
    }
  }
};

TEST_F(MenuTableTest, AHintWithAConditionShowsAndOpensOnlyWhileItHolds) {
  struct Case {
    bool open;
    std::string hints;  // row 22 inside the frame, from column 29
    int taken;          // openings of the exam after x, X
  };
  const Case cases[] = {
      {false, "D Drill   R Results   W Speed test", 0},
      {true, "D Drill   R Results   W Speed test   X Exam", 2},
  };
  for (const Case& c : cases) {
    ScriptedConsole fresh;
    RecordedSpeech speech;
    examOpen = c.open;
    examsTaken = 0;
    // The record's total time, then the menu; x and X each with a key to
    // come back.
    fresh.script().key(' ').key('x').key(' ').key('X').key(' ');
    runMenu(menuWithExam());
    ASSERT_TRUE(ended);
    EXPECT_EQ(examsTaken, c.taken) << c.open;
    EXPECT_EQ(text(29, 22, 44), c.hints + std::string(44 - c.hints.size(), ' ')) << c.open;
    if (c.open) {
      EXPECT_EQ(attr(66, 22), attributeOf(color::lightMagenta, color::blue));
      EXPECT_EQ(attr(67, 22), attributeOf(color::lightGrey, color::blue));
    }
    std::string said;
    for (const std::string& s : speech.said())
      if (s.rfind("Main Menu.", 0) == 0) said = s;
    ASSERT_NE(said.find("0 Exit"), std::string::npos) << said;
    EXPECT_EQ(said.substr(said.find("0 Exit")),
              c.open ? "0 Exit, D Drill, R Results, W Speed test, X Exam"
                     : "0 Exit, D Drill, R Results, W Speed test");
  }
}

}  // namespace
