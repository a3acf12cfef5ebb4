#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "base/printable.h"
#include "console/colors.h"
#include "console/console.h"
#include "console/helpers.h"
#include "console/speech.h"
#include "practice/drill.h"
#include "practice/modes.h"
#include "shell/drillcommands.h"
#include "shell/screens.h"
#include "shell/statsscreen.h"
#include "shell/testcommands.h"
#include "shell/tutor.h"

namespace {

constexpr int16_t kFileNameLimit = 58;

// One item row of the main menu: the digit in yellow, a blank and the initial
// in light magenta, the rest of the word in light grey.
struct MenuItem {
  int16_t row;
  char digit;
  std::string_view initial;
  std::string_view rest;
};

constexpr MenuItem kItems[] = {
    {12, '1', " C", "ourse"},
    {13, '2', " L", "etter  Practice"},
    {14, '3', " S", "entence Practice"},
    {15, '4', " T", "ext  Practice"},
    {16, '5', " F", "ile"},
    {17, '6', " H", "elp"},
    {18, '0', " E", "xit"},
};

// Below the box, the two screens the menu opens besides its items: each
// key in the colour of the items' initials, each name in that of the items.
struct MenuHint {
  std::string_view key;
  std::string_view name;
};
constexpr int16_t kHintX = 29, kHintY = 22;
constexpr MenuHint kHints[] = {{"D", " Drill   "}, {"R", " Results   "}, {"W", " Speed test"}};

constexpr std::string_view kNoResults = "Sorry, can not read the statistics:";

// A message of the menu, said as it is shown.
void messageAt(int x, int y, std::string_view text) {
  setColor(color::yellow);
  gotoXY(x, y);
  putText(text);
  speech::say(text, speech::Cut::yes);
}

// "Main Menu. 1 Course, 2 Letter Practice, ..., 0 Exit"
std::string spokenMenu() {
  std::string said = "Main Menu.";
  for (const auto& item : kItems) {
    std::string word = std::string(item.initial.substr(1)) + std::string(item.rest);
    // "Letter  Practice" is spaced out on the screen, not in speech.
    for (size_t at; (at = word.find("  ")) != std::string::npos;) word.erase(at, 1);
    said += std::string(" ") + item.digit + " " + word + ",";
  }
  // And the screens below the box: "D Drill, R Results, W Speed test".
  for (const auto& hint : kHints) {
    std::string name(hint.name);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    said += ' ';
    said += hint.key;
    said += name;
    if (&hint != &kHints[std::size(kHints) - 1]) said += ',';
  }
  return said;
}

void drawMenu() {
  clearScreen();
  setColor(color::white);
  drawBox(1, 1, 80, 24);
  setColor(color::yellow);
  drawBox(28, 9, 52, 20);
  gotoXY(35, 10);
  putText("Main Menu");
  for (const auto& item : kItems) {
    gotoXY(30, item.row);
    setColor(color::yellow);
    putChar(static_cast<uint8_t>(item.digit));
    setColor(color::lightMagenta);
    putText(item.initial);
    setColor(color::lightGrey);
    putText(item.rest);
  }
  gotoXY(kHintX, kHintY);
  for (const auto& hint : kHints) {
    setColor(color::lightMagenta);
    putText(hint.key);
    setColor(color::lightGrey);
    putText(hint.name);
  }
  speech::say(spokenMenu(), speech::Cut::yes);
}

// Everything the menu owns for its run. The modes refer to the streams, so
// the streams are declared first and outlive them.
struct MenuState {
  std::ifstream sampleStream;
  std::ifstream courseStream;
  std::string currentSample;
  bool sampleOpen = false;
  int16_t coursePosition = 1;
  std::unique_ptr<letterPractice> letter;
  std::unique_ptr<sentencePractice> sentence;
  std::unique_ptr<textPractice> text;
  std::unique_ptr<coursePractice> course;
  // The pace marker of the line modes (--pace); none by default.
  LinePace pace;

  void createSampleModes() {
    sentence = std::make_unique<sentencePractice>(sampleStream);
    sentence->setPace(pace);
    text = std::make_unique<textPractice>(sampleStream);
  }
};

// Runs one practice and credits the seconds that it added to the mode's
// count; an interrupt in the middle credits what was practised so far.
template <typename Mode>
void practise(Session& session, Mode& mode) {
  const RunCredit credit(session.spentSeconds, mode);
  mode.run();
}

// The drill on the sample file in use (the keys alone without one) and the
// session's statistics; its seconds are credited as every mode's are.
void drill(Session& session, const MenuState& m) {
  std::ifstream sample;
  std::istringstream noText;
  const bool withText = m.sampleOpen && session.openData(sample, m.currentSample);
  DrillPractice mode(session.statistics(), withText ? static_cast<std::istream&>(sample) : noText,
                     DrillTarget{session.targetWpm});
  prepareDrill(session, mode);
  mode.setPace(m.pace);
  mode.loadSamples();
  practise(session, mode);
}

// The speed test on the sample file in use, which it needs for its words.
void speedTest(Session& session, const MenuState& m) {
  std::ifstream sample;
  if (!m.sampleOpen || !session.openData(sample, m.currentSample)) {
    messageAt(15, 20, "Sorry, can not find the sample file, please select file.");
    readKey();
    return;
  }
  practiseSpeedTest(session, sample);
}

// The statistics screen until a key, with the practice time stored and
// practised so far in this run and the course line reached. Statistics that
// cannot be read are reported here rather than ending the tutor.
void results(const Session& session, const MenuState& m) {
  std::string failure;
  const StatisticsShown shown{session.totalSeconds + session.spentSeconds, m.course->currentLine()};
  if (showStatisticsScreen(session, shown, failure)) return;
  clearScreen();
  messageAt(15, 20, kNoResults);
  gotoXY(15, 21);
  setColor(color::lightGrey);
  putText(printable(failure).substr(0, 64));
  readKey();
}

void fileCommand(const Session& session, MenuState& m) {
  clearScreen();
  setColor(color::lightGreen);
  gotoXY(10, 14);
  putText("You can input a file name where the samples can come from.");
  gotoXY(10, 15);
  putText("File name: ");
  gotoXY(10, 20);
  putText("  For example: f:\\mylove\\tylo.txt;   f:\\toeng.txt");
  gotoXY(10, 21);
  putText("This will affect function 'Sentence' and 'Text'.");
  speech::say("You can input a file name where the samples can come from. File name",
              speech::Cut::yes);
  setColor(color::white);
  drawBox(9, 16, 70, 18);
  gotoXY(10, 17);
  std::string name;
  readLine(name, kFileNameLimit);
  if (name.empty()) return;

  const bool opened = session.openData(m.sampleStream, name);
  if (m.sampleOpen) {
    if (opened) {
      m.currentSample = name;
      m.sentence->setSource(m.sampleStream);
      m.text->setSource(m.sampleStream);
    } else {
      messageAt(10, 20, "Sorry, can not open this file.");
      readKey();
      session.openData(m.sampleStream, m.currentSample);
    }
  } else if (opened) {
    m.currentSample = name;
    m.sampleOpen = true;
    m.createSampleModes();
  } else {
    messageAt(10, 18, "Sorry, can not open this file.");
    gotoXY(10, 19);
    putText("You have to declare a proper file to do sentence pratice.");
    speech::say("You have to declare a proper file to do sentence practice.");
    readKey();
  }
}

// Carries out one menu choice; false when the choice leaves the menu.
bool carryOut(Session& session, MenuState& m, int16_t choice) {
  switch (choice) {
    case '1':
    case 'C':
    case 'c':
      m.course->loadSamples();
      practise(session, *m.course);
      return true;
    case '2':
    case 'L':
    case 'l':
      practise(session, *m.letter);
      return true;
    case '3':
    case 'S':
    case 's':
      if (m.sampleOpen) {
        m.sentence->loadSamples();
        practise(session, *m.sentence);
      } else {
        messageAt(15, 20, "Sorry, can not find the sample file, please select file.");
        readKey();
      }
      return true;
    case '4':
    case 'T':
    case 't':
      if (m.sampleOpen) {
        m.text->loadSamples();
        practise(session, *m.text);
      } else {
        messageAt(15, 20, "Sorry, can not find sample file, please select file.");
        readKey();
      }
      return true;
    case '5':
    case 'F':
    case 'f':
      fileCommand(session, m);
      return true;
    case '6':
    case 'H':
    case 'h':
      clearScreen();
      showHelp();
      readKey();
      return true;
    case 'D':
    case 'd':
      drill(session, m);
      return true;
    case 'R':
    case 'r':
      results(session, m);
      return true;
    case 'W':
    case 'w':
      speedTest(session, m);
      return true;
    case '0':
    case 'E':
    case 'e':
    case keycode::esc:
      session.saveRecordAtExit(m.course->currentLine());
      return false;
    default:
      messageAt(14, 20, "Please press number 1-6 or press initial letter in the menu.");
      readKey();
      return true;
  }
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

void menuLoop(Session& session) {
  MenuState m;
  m.currentSample = session.files().sample;
  const std::string& courseFile = session.files().course;

  clearScreen();
  session.readRecord();
  m.sampleOpen = session.openSample(m.sampleStream);
  if (!session.openData(m.courseStream, courseFile)) {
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
  readKey();
  session.seedPractice();
  m.pace = linePaceOf(session);
  m.letter = std::make_unique<letterPractice>();
  m.letter->setPace(m.pace);
  if (m.sampleOpen) m.createSampleModes();
  m.course = std::make_unique<coursePractice>(m.courseStream, session.coursePosition);
  m.course->setPace(m.pace);

  try {
    int16_t choice = 0;
    do {
      drawMenu();
      readKey(choice);
      clearScreen();
    } while (carryOut(session, m, choice));
  } catch (const Interrupted&) {
    // Leaving by Ctrl-C or a closed window keeps every practised second
    // and the course position, as Exit would, without the closing screens.
    // The record is saved before anything more is drawn or shown.
    if (!session.recordSaved()) session.saveRecord(m.course->currentLine());
    throw;
  }
  m.text.reset();
  m.sentence.reset();
  m.course.reset();
  leave(session);
}

void leaveLikeExit(Session& session, int16_t coursePosition) {
  setColor(color::lightGrey);
  clearScreen();
  session.saveRecordAtExit(coursePosition);
  leave(session);
}
