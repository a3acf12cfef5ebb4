#pragma once
// The main menu's choices behind one interface: each is a mode that the menu
// opens from its table (shell/menu.cpp), a row of which gives the keys that
// choose it, its place in the box or its hint below it, and the function
// that builds it. A new mode is a class of its own (a file of its own) and
// one row of that table.

#include <cstdint>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "practice/modes.h"
#include "shell/session.h"

class MenuMode;

// What the menu owns for its run and its modes share: the session, the
// sample text in use, the course (whose line the record keeps) and the modes
// themselves. The modes refer to the streams, so the streams come first and
// outlive them.
struct MenuRun {
  explicit MenuRun(Session& s) : session(s) {}
  MenuRun(const MenuRun&) = delete;
  MenuRun& operator=(const MenuRun&) = delete;

  Session& session;
  std::ifstream sampleStream;
  std::ifstream courseStream;
  std::string currentSample;
  bool sampleOpen = false;
  std::unique_ptr<coursePractice> course;
  std::vector<std::unique_ptr<MenuMode>> modes;  // in the table's order
  // The open exams of the class, asked for at the start; none without a
  // class server and a class.
  ExamWatch* exams = nullptr;

  // The exam the learner may take now: open, and not taken, on the server
  // or in the local store.
  const ExamOffer* examOffered() const;

  // The course line reached so far, kept by the record.
  int16_t courseLine() const { return course->currentLine(); }
  // Tells every mode that sampleStream holds a new sample text, in the
  // table's order.
  void sampleChanged();
};

class MenuMode {
 public:
  virtual ~MenuMode() = default;
  // Carries out the choice; false when the menu is to end.
  virtual bool open(MenuRun& run) = 0;
  // The sample text in use has changed (the File command opened one): a
  // mode that practises it takes it up.
  virtual void sampleChanged(MenuRun&) {}
};

// One choice of the main menu, a row of its table. An item in the box
// stands on its row: the digit in yellow, a blank and the initial in light
// magenta, the rest of the word in light grey. A hint stands below the box,
// on row 22: its key in the colour of the items' initials, its name in that
// of the items. A row with a condition is shown, said and chosen only while
// the condition holds (an exam open, say).
struct MenuRow {
  std::string_view keys;  // every key that chooses it
  int16_t row = 0;        // its row in the box; 0 for a hint below it
  char digit = 0;
  std::string_view initial = {};  // " C": after the digit
  std::string_view rest = {};     // "ourse"
  std::string_view hintKey = {};
  std::string_view hintName = {};
  bool (*hintShown)(const MenuRun&) = nullptr;  // none: always
  std::unique_ptr<MenuMode> (*make)(MenuRun&) = nullptr;
};

// The main menu on a table of choices of its own (the tutor's is in
// shell/menu.cpp): each row's mode is built once the opening screens are
// done, in the table's order, and lives until the menu ends.
void menuLoop(Session& session, std::span<const MenuRow> menu);
// The tutor's own table.
std::span<const MenuRow> mainMenu();

// A message of the menu and its modes, in yellow, said as it is shown.
void menuMessage(int x, int y, std::string_view text);

// The modes of the main menu.
std::unique_ptr<MenuMode> makeCourseMode(MenuRun& run);
std::unique_ptr<MenuMode> makeLetterMode(MenuRun& run);
std::unique_ptr<MenuMode> makeSentenceMode(MenuRun& run);
std::unique_ptr<MenuMode> makeTextMode(MenuRun& run);
std::unique_ptr<MenuMode> makeFileMode(MenuRun& run);
std::unique_ptr<MenuMode> makeHelpMode(MenuRun& run);
std::unique_ptr<MenuMode> makeExitMode(MenuRun& run);
std::unique_ptr<MenuMode> makeDrillMode(MenuRun& run);
std::unique_ptr<MenuMode> makeResultsMode(MenuRun& run);
std::unique_ptr<MenuMode> makeSpeedTestMode(MenuRun& run);
std::unique_ptr<MenuMode> makeExamMode(MenuRun& run);
