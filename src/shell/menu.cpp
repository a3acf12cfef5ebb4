#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/cp437.h"
#include "console/colors.h"
#include "console/console.h"
#include "console/helpers.h"
#include "console/speech.h"
#include "practice/modes.h"
#include "shell/menumode.h"
#include "shell/screens.h"
#include "shell/tutor.h"

namespace {

constexpr MenuRow kMenu[] = {
    {.keys = "1Cc",
     .row = 12,
     .digit = '1',
     .initial = " C",
     .rest = "ourse",
     .make = makeCourseMode},
    {.keys = "2Ll",
     .row = 13,
     .digit = '2',
     .initial = " L",
     .rest = "etter  Practice",
     .make = makeLetterMode},
    {.keys = "3Ss",
     .row = 14,
     .digit = '3',
     .initial = " S",
     .rest = "entence Practice",
     .make = makeSentenceMode},
    {.keys = "4Tt",
     .row = 15,
     .digit = '4',
     .initial = " T",
     .rest = "ext  Practice",
     .make = makeTextMode},
    {.keys = "5Ff", .row = 16, .digit = '5', .initial = " F", .rest = "ile", .make = makeFileMode},
    {.keys = "6Hh", .row = 17, .digit = '6', .initial = " H", .rest = "elp", .make = makeHelpMode},
    {.keys = "0Ee\x1b",
     .row = 18,
     .digit = '0',
     .initial = " E",
     .rest = "xit",
     .make = makeExitMode},
    {.keys = "Dd", .hintKey = "D", .hintName = "Drill", .make = makeDrillMode},
    {.keys = "Rr", .hintKey = "R", .hintName = "Results", .make = makeResultsMode},
    {.keys = "Ww", .hintKey = "W", .hintName = "Speed test", .make = makeSpeedTestMode},
    {.keys = "Xx",
     .hintKey = "X",
     .hintName = "Exam",
     .hintShown = [](const MenuRun& run) { return run.examOffered() != nullptr; },
     .make = makeExamMode},
};

// The start screen's line of an exam open, below the total time.
constexpr int16_t kExamLineX = 10, kExamLineY = 12;

// Shows the line of the exam open, if there is one now, and says it.
void showExamOpen(const MenuRun& run) {
  const ExamOffer* exam = run.examOffered();
  if (exam == nullptr) return;
  const CursorGuard keep(CursorGuard::cursorAndAttribute);
  setColor(color::yellow);
  gotoXY(kExamLineX, kExamLineY);
  const std::u32string line = examOpenLine(*exam, kExamLineX);
  for (const char32_t c : line) putCodePoint(c);
  std::string said;
  for (const char32_t c : line) cp437::appendUtf8(said, c);
  speech::say(said);
}

// Where the hints start, and the blanks between two of them.
constexpr int16_t kHintX = 29, kHintY = 22;
constexpr std::string_view kBetweenHints = "   ";

// Whether a row may be chosen now: a hint with a condition only while that
// condition holds.
bool available(const MenuRow& row, const MenuRun& run) {
  return row.hintShown == nullptr || row.hintShown(run);
}

bool hintShows(const MenuRow& row, const MenuRun& run) {
  return row.row == 0 && available(row, run);
}

// "Main Menu. 1 Course, 2 Letter Practice, ..., 0 Exit, D Drill, R Results"
std::string spokenMenu(std::span<const MenuRow> menu, const MenuRun& run) {
  std::string said = "Main Menu.";
  for (const MenuRow& item : menu) {
    if (item.row == 0) continue;
    std::string word = std::string(item.initial.substr(1)) + std::string(item.rest);
    // "Letter  Practice" is spaced out on the screen, not in speech.
    for (size_t at; (at = word.find("  ")) != std::string::npos;) word.erase(at, 1);
    said += std::string(" ") + item.digit + " " + word + ",";
  }
  // And the screens below the box: "D Drill, R Results, W Speed test".
  bool first = true;
  for (const MenuRow& hint : menu) {
    if (!hintShows(hint, run)) continue;
    said += first ? " " : ", ";
    said += hint.hintKey;
    said += ' ';
    said += hint.hintName;
    first = false;
  }
  return said;
}

void drawMenu(std::span<const MenuRow> menu, const MenuRun& run) {
  clearScreen();
  setColor(color::white);
  drawBox(1, 1, 80, 24);
  setColor(color::yellow);
  drawBox(28, 9, 52, 20);
  gotoXY(35, 10);
  putText("Main Menu");
  for (const MenuRow& item : menu) {
    if (item.row == 0) continue;
    gotoXY(30, item.row);
    setColor(color::yellow);
    putChar(static_cast<uint8_t>(item.digit));
    setColor(color::lightMagenta);
    putText(item.initial);
    setColor(color::lightGrey);
    putText(item.rest);
  }
  gotoXY(kHintX, kHintY);
  bool first = true;
  for (const MenuRow& hint : menu) {
    if (!hintShows(hint, run)) continue;
    setColor(color::lightGrey);
    if (!first) putText(kBetweenHints);
    setColor(color::lightMagenta);
    putText(hint.hintKey);
    setColor(color::lightGrey);
    putText(" ");
    putText(hint.hintName);
    first = false;
  }
  speech::say(spokenMenu(menu, run), speech::Cut::yes);
}

// Carries out one menu choice; false when the choice leaves the menu.
bool carryOut(std::span<const MenuRow> menu, MenuRun& run, int16_t choice) {
  for (size_t i = 0; i < menu.size(); ++i)
    for (const char key : menu[i].keys)
      if (choice == static_cast<unsigned char>(key) && available(menu[i], run))
        return run.modes[i]->open(run);
  menuMessage(14, 20, "Please press number 1-6 or press initial letter in the menu.");
  readKey();
  return true;
}

// The time spent and the closing screens.
void leave(const Session& session) {
  clearScreen();
  setColor(color::yellow);
  gotoXY(15, 10);
  showSpentTime(session.spentSeconds);
  readKey();
  clearScreen();
  setColor(color::white);
  showClosing();
  readKey();
  clearScreen();
}

}  // namespace

std::span<const MenuRow> mainMenu() { return kMenu; }

const ExamOffer* MenuRun::examOffered() const {
  if (exams == nullptr) return nullptr;
  return exams->offer();
}

void menuLoop(Session& session) { menuLoop(session, kMenu); }

void menuLoop(Session& session, std::span<const MenuRow> menu) {
  MenuRun run(session);
  run.exams = session.exams.get();
  // An exam whose result waits here to be sent is taken all the same.
  if (run.exams != nullptr) {
    const stats::ServerIdentity id = stats::serverIdentity(session.server.conninfo);
    for (const int64_t exam : session.statistics().examsTaken(id.learner, id.server))
      run.exams->taken(exam);
  }
  run.currentSample = session.files().sample;
  const std::string& courseFile = session.files().course;

  clearScreen();
  session.readRecord();
  run.sampleOpen = session.openSample(run.sampleStream);
  if (!session.openData(run.courseStream, courseFile)) {
    gotoXY(10, 10);
    putText("Error: " + courseFile + " course can not open.");
    speech::say("Error: " + courseFile + " course can not open.", speech::Cut::yes);
    readKey();
    return;
  }
  clearScreen();
  setColor(color::yellow);
  gotoXY(10, 10);
  showTotalTime(session.totalSeconds);
  showExamOpen(run);
  readKeyAsExamsCome(run.exams, [&run] { showExamOpen(run); });
  session.seedPractice();
  run.course = std::make_unique<coursePractice>(run.courseStream, session.coursePosition);
  for (const MenuRow& row : menu) run.modes.push_back(row.make(run));

  try {
    int16_t choice = 0;
    do {
      drawMenu(menu, run);
      choice = readKeyAsExamsCome(run.exams, [&] {
        if (run.examOffered() != nullptr) drawMenu(menu, run);
      });
      clearScreen();
    } while (carryOut(menu, run, choice));
  } catch (const Interrupted&) {
    // Leaving by Ctrl-C or a closed window keeps every practised second
    // and the course position, as Exit would, without the closing screens.
    // The record is saved before anything more is drawn or shown.
    if (!session.recordSaved()) session.saveRecord(run.courseLine());
    throw;
  }
  run.modes.clear();
  run.course.reset();
  leave(session);
}

void leaveLikeExit(Session& session, int16_t coursePosition) {
  setColor(color::lightGrey);
  clearScreen();
  session.saveRecordAtExit(coursePosition);
  leave(session);
}
