#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "console/colors.h"
#include "console/console.h"
#include "console/helpers.h"
#include "console/printable.h"
#include "practice/drill.h"
#include "practice/modes.h"
#include "shell/datafiles.h"
#include "shell/record.h"
#include "shell/screens.h"
#include "shell/statsscreen.h"
#include "shell/tutor.h"
#include "stats/store.h"

namespace {

constexpr int16_t kFileNameLimit = 58;
constexpr std::string_view kNoResults = "Sorry, can not read the statistics:";

// A newcomer's statistics, for a menu run without a store.
class NoStrikes : public stats::StrikeReader {
 public:
  std::vector<stats::KeyStrike> recentStrikes(size_t) const override { return {}; }
};

// One item row of the main menu: the digit in yellow, a blank and the initial
// in light magenta, the rest of the word in light grey.
struct MenuItem {
  int16_t row;
  char digit;
  std::string_view initial;
  std::string_view rest;
};

constexpr MenuItem kItems[] = {
    {12, '1', " C", "ourse"},       {13, '2', " L", "etter  Practice"},
    {14, '3', " S", "entence Practice"}, {15, '4', " T", "ext  Practice"},
    {16, '5', " F", "ile"},         {17, '6', " H", "elp"},
    {18, '0', " E", "xit"},
};

// Below the box, the two screens the menu opens besides its items: each
// key in the colour of the items' initials, each name in that of the items.
struct MenuHint {
  std::string_view key;
  std::string_view name;
};
constexpr int16_t kHintX = 29, kHintY = 22;
constexpr MenuHint kHints[] = {{"D", " Drill   "}, {"R", " Results"}};

void messageAt(int x, int y, std::string_view text) {
  setColor(color::yellow);
  gotoXY(x, y);
  putText(text);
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
  bool recordWritten = false;

  void createSampleModes() {
    sentence = std::make_unique<sentencePractice>(sampleStream);
    text = std::make_unique<textPractice>(sampleStream);
  }
};

// Runs one practice and credits the seconds that it added to the mode's
// count; an interrupt in the middle credits what was practised so far.
template <typename Mode>
void practise(tutor& t, Mode& mode) {
  const RunCredit credit(t.spentSeconds, mode);
  mode.run();
}

// Saves this run: the total stored in the record now (another tutor may
// have saved since this one started) plus this run's seconds, and this
// run's course line. When it can not be written, the reason and the seconds
// lost are kept for standard error, once the terminal is given back.
bool saveRun(tutor& t, MenuState& m) {
  m.recordWritten = true;
  const RecordSave saved =
      saveRecord(t.recordFile, m.course->currentLine(), t.totalSeconds, t.spentSeconds);
  t.totalSeconds = saved.totalSeconds;
  if (!saved.written) {
    t.recordMessage = "morvane: can not write record file '" + printable(t.recordFile) +
                      "': " + saved.reason + "; " + std::to_string(t.spentSeconds) +
                      (t.spentSeconds == 1 ? " second" : " seconds") + " of this run not saved";
  }
  return saved.written;
}

void writeRecord(tutor& t, MenuState& m) {
  if (!saveRun(t, m)) {
    putText("Error: can not write record file.");
    readKey();
  }
}

// The drill on the sample file in use (the keys alone without one), on the
// person's statistics; its seconds are credited as every mode's are.
void drill(tutor& t, const MenuState& m) {
  static const NoStrikes none;
  std::ifstream sample;
  std::istringstream noText;
  const bool withText = m.sampleOpen && openInput(sample, findDataFile(m.currentSample));
  DrillPractice mode(t.strikes != nullptr ? *t.strikes : none,
                     withText ? static_cast<std::istream&>(sample) : noText,
                     DrillTarget{t.targetWpm});
  mode.loadSamples();
  practise(t, mode);
}

// The statistics screen until a key, with the practice time stored and
// practised so far in this run. Statistics that cannot be read are reported
// here rather than ending the tutor.
void results(const tutor& t) {
  std::string failure;
  if (showStatisticsScreen(stats::databasePathFor(t.recordFile), t.totalSeconds + t.spentSeconds,
                           failure))
    return;
  clearScreen();
  messageAt(15, 20, kNoResults);
  gotoXY(15, 21);
  setColor(color::lightGrey);
  putText(printable(failure).substr(0, 64));
  readKey();
}

void fileCommand(MenuState& m) {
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
  setColor(color::white);
  drawBox(9, 16, 70, 18);
  gotoXY(10, 17);
  std::string name;
  readLine(name, kFileNameLimit);
  if (name.empty()) return;

  const bool opened = openInput(m.sampleStream, findDataFile(name));
  if (m.sampleOpen) {
    if (opened) {
      m.currentSample = name;
      m.sentence->setSource(m.sampleStream);
      m.text->setSource(m.sampleStream);
    } else {
      messageAt(10, 20, "Sorry, can not open this file.");
      readKey();
      openInput(m.sampleStream, findDataFile(m.currentSample));
    }
  } else if (opened) {
    m.currentSample = name;
    m.sampleOpen = true;
    m.createSampleModes();
  } else {
    messageAt(10, 18, "Sorry, can not open this file.");
    gotoXY(10, 19);
    putText("You have to declare a proper file to do sentence pratice.");
    readKey();
  }
}

// Carries out one menu choice; false when the choice leaves the menu.
bool carryOut(tutor& t, MenuState& m, int16_t choice) {
  switch (choice) {
    case '1': case 'C': case 'c':
      m.course->loadSamples();
      practise(t, *m.course);
      return true;
    case '2': case 'L': case 'l':
      practise(t, *m.letter);
      return true;
    case '3': case 'S': case 's':
      if (m.sampleOpen) {
        m.sentence->loadSamples();
        practise(t, *m.sentence);
      } else {
        messageAt(15, 20, "Sorry, can not find the sample file, please select file.");
        readKey();
      }
      return true;
    case '4': case 'T': case 't':
      if (m.sampleOpen) {
        m.text->loadSamples();
        practise(t, *m.text);
      } else {
        messageAt(15, 20, "Sorry, can not find sample file, please select file.");
        readKey();
      }
      return true;
    case '5': case 'F': case 'f':
      fileCommand(m);
      return true;
    case '6': case 'H': case 'h':
      clearScreen();
      showHelp();
      readKey();
      return true;
    case 'D': case 'd':
      drill(t, m);
      return true;
    case 'R': case 'r':
      results(t);
      return true;
    case '0': case 'E': case 'e': case keycode::esc:
      writeRecord(t, m);
      return false;
    default:
      messageAt(14, 20, "Please press number 1-6 or press initial letter in the menu.");
      readKey();
      return true;
  }
}

void leave(tutor& t, MenuState& m) {
  m.text.reset();
  m.sentence.reset();
  m.course.reset();
  clearScreen();
  setColor(color::yellow);
  gotoXY(15, 10);
  t.showSpentTime();
  readKey();
  clearScreen();
  setColor(color::white);
  showClosing();
  readKey();
  clearScreen();
}

}  // namespace

void tutor::menuLoop() {
  MenuState m;
  m.currentSample = sampleFile;

  clearScreen();
  readRecord(recordFile, m.coursePosition, totalSeconds);
  if (openInput(m.sampleStream, findDataFile(m.currentSample))) {
    m.sampleOpen = true;
  } else {
    gotoXY(10, 10);
    putText("Error: " + m.currentSample + " text can not open.");
    readKey();
  }
  if (!openInput(m.courseStream, findDataFile(courseFile))) {
    gotoXY(10, 10);
    putText("Error: " + courseFile + " course can not open.");
    readKey();
    return;
  }
  clearScreen();
  setColor(color::yellow);
  gotoXY(10, 10);
  showTotalTime();
  readKey();
  seedRandom(static_cast<unsigned>(calendarSeconds() & 0xFFFF));
  m.letter = std::make_unique<letterPractice>();
  if (m.sampleOpen) m.createSampleModes();
  m.course = std::make_unique<coursePractice>(m.courseStream, m.coursePosition);

  try {
    int16_t choice = 0;
    do {
      drawMenu();
      readKey(choice);
      clearScreen();
    } while (carryOut(*this, m, choice));
  } catch (const Interrupted&) {
    // Leaving by Ctrl-C or a closed window keeps every practised second
    // and the course position, as Exit would, without the closing screens.
    // The record is saved before anything more is drawn or shown.
    if (!m.recordWritten) saveRun(*this, m);
    throw;
  }
  leave(*this, m);
}

void tutor::saveAfterInterrupt(int16_t coursePosition) {
  MenuState m;
  m.course = std::make_unique<coursePractice>(m.courseStream, coursePosition);
  saveRun(*this, m);
}

void tutor::leaveLikeExit(int16_t coursePosition) {
  MenuState m;
  m.course = std::make_unique<coursePractice>(m.courseStream, coursePosition);
  writeRecord(*this, m);
  leave(*this, m);
}
