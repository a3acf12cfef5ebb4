#pragma once
// The program entry, apart from the terminal: the command line, the
// background colour, the tutor and its start sequence.

#include <functional>
#include <string>
#include <vector>

#include "practice/drillplan.h"
#include "stats/store.h"

struct ProgramResult {
  int status = 0;
  // Written to standard error once the terminal is restored.
  std::string message;
};

// What the command line asks for.
struct CommandLine {
  enum Action {
    Tutor,       // the tutor on its menu (no option)
    Help,        // --help
    Version,     // --version
    Stats,       // --stats: the statistics screen
    Export,      // --export FORMAT: the line history on standard output
    Drill,       // --drill: straight into the adaptive drill
    MakeCourse,  // --make-course TEMPLATE [SAMPLE]: a course on standard output
    Error        // a bad option; `error` says what
  } action = Tutor;
  // The positional arguments: for the tutor, the statistics and the drill
  // sample, course, template, record, colour; for --export the record; for
  // --make-course the template and the sample.
  std::vector<std::string> positional;
  bool quiet = false;       // --quiet: no start-of-timing beep or bell
  bool steadyBlink = false; // --no-blink: blinking cells shown steady
  unsigned targetWpm = 35;  // --target-wpm N, for the drill
  std::string exportFormat; // "csv" or "json"
  std::string error;        // for Error: the message, without the program name
};

CommandLine parseCommandLine(const std::vector<std::string>& args);
std::string usageText();
std::string versionText();

// The values the positional arguments give, defaults filled in.
struct TutorFiles {
  std::string sample, course, templ, record, colour;
};
TutorFiles filesOf(const std::vector<std::string>& positional);

// The background of every screen from the colour word: blue for "color" in
// any letter case, black for any other word.
void setBackgroundFor(const std::string& colourWord);

// Runs a practice with every line it stores going to the statistics beside
// the record (the practice may also read them back). A store that failed
// changes nothing on the screens; its one line joins the result's message,
// which the entry writes once the terminal is restored.
ProgramResult withStatistics(const std::string& record,
                             const std::function<ProgramResult(const stats::Store&)>& practise);

// Writes a plain output (help, version, an export) to standard output and
// flushes it. A failed write (a full disk, a closed pipe) gives a message on
// standard error and status 1; otherwise 0.
int writeStandardOutput(const std::string& text);

// Runs the tutor on the attached console with the positional arguments and
// the drill's target speed. Returns 0 at a normal end, 1 when the keyboard
// template cannot be opened, and 128 + the signal number when the person
// interrupts the program.
ProgramResult runTutor(const std::vector<std::string>& positional, unsigned targetWpm = DrillTarget::kDefaultWpm);
