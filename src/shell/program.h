#pragma once
// The program entry, apart from the terminal: the command line and its
// table of commands. A command is one function: a body over the session
// (shell/session.h) for a command that takes over the console, or a plain
// output; adding one is that function and its line in the table.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "classroom/serverlink.h"
#include "practice/codelines.h"
#include "practice/drillplan.h"
#include "shell/session.h"

// What the exam commands are given.
struct ExamOptions {
  std::string file;   // --exam-set FILE
  int minutes = 0;    // --minutes M; 0 when not given
  std::string title;  // --title TEXT; empty when not given
  // --opens and --closes, and their words as given, for messages.
  std::optional<int64_t> opensUtc, closesUtc;
  std::string opensText, closesText;
  int64_t id = 0;  // --exam-close N, --exam-report N, --export --exam N; 0 when not given
};

// What the command line asks for.
struct CommandLine {
  enum Action {
    Tutor,         // the tutor on its menu (no option)
    Help,          // --help
    Version,       // --version
    Stats,         // --stats: the statistics screen
    Export,        // --export FORMAT: the line history on standard output
    Drill,         // --drill: straight into the adaptive drill
    MakeCourse,    // --make-course TEMPLATE [SAMPLE]: a course on standard output
    ServerSetup,   // --server-setup: the class server's schema, roles and security
    ClassReport,   // --class-report: the teacher's screen
    ClassWatch,    // --class-watch: the teacher's live board
    ListLayouts,   // --list-layouts: the system's keyboard layouts
    MakeTemplate,  // --make-template NAME: a layout's template on standard output
    Test,          // --test: straight into the speed test
    ExamSet,       // --exam-set FILE: a teacher sets the class an exam
    ExamList,      // --exam-list: a class's exams
    ExamClose,     // --exam-close N: an exam closed early
    ExamReport,    // --exam-report N: the teacher's screen of an exam's results
    Error          // a bad option; `error` says what
  } action = Tutor;
  // The positional arguments: for the tutor, the statistics and the drill
  // sample, course, template, record, colour; for --export the record; for
  // --make-course the template and the sample.
  std::vector<std::string> positional;
  bool quiet = false;                             // --quiet: no start-of-timing beep or bell
  bool steadyBlink = false;                       // --no-blink: blinking cells shown steady
  unsigned targetWpm = DrillTarget::kDefaultWpm;  // --target-wpm N, for the drill
  int goalMinutes = 0;        // --goal MINUTES, kept in the statistics; 0 when not given
  bool speak = false;         // --speak: the tutor speaks for itself
  std::string voice;          // --voice NAME: the speech back end's voice
  int rate = 0;               // --rate N: -100 (slowest) to 100 (fastest)
  std::string speechLog;      // --speech-log FILE: every message also written there
  bool screenReader = false;  // --screen-reader: the screen kept easy for a screen reader
  std::string exportFormat;   // "csv" or "json"
  bool exportTests = false;   // --tests: the speed tests exported, not the lines
  // --server CONNINFO (or MORVANE_SERVER) and --class NAME: the class server
  // of the tutor, the drill, the set-up, the report and the export.
  stats::ServerOptions server;
  // The speed test's kind: 30 seconds of the commonest words unless
  // --test-seconds, --test-words or --test-text say otherwise.
  stats::TestKind testKind;
  bool testLengthGiven = false;
  bool testTextGiven = false;
  PaceSetting pace;        // --pace
  std::string layoutName;  // for MakeTemplate: the layout, "de(neo)"
  // --sample, --course, --layout and --record (empty when not given; the
  // colour is not named so): by the end of parsing each stands in
  // `positional` in the place of its position, the positions before it
  // filled with what was given or their defaults.
  TutorFiles named;
  ExamOptions exam;
  // --code PATH, in their order; --type-indent and --tab-width N for it.
  std::vector<std::string> codePaths;
  bool typeIndent = false;
  int tabWidth = kDefaultTabWidth;
  // The code read from codePaths before the console is taken (loadCode);
  // none without --code.
  std::shared_ptr<const CodeText> code;
  std::string error;  // for Error: the message, without the program name
};

CommandLine parseCommandLine(const std::vector<std::string>& args);
// The one reading of a number given to an option: a whole decimal number
// from least to most, nothing after it. When it is not, message says so,
// naming the option ("--goal", without its dashes in option), the unit
// ("minutes"; none when empty), the range and what was given, escaped.
std::optional<long> wholeNumber(std::string_view option, const char* text, long least, long most,
                                std::string_view unit, std::string& message);
std::string usageText();

// A warning for each text of the command (the sample, the course) that is
// a keyboard template by the look of it, as when a template is given first
// ("morvane us.key"); the program goes on with it as a text.
std::vector<std::string> templateWarnings(const CommandLine& cl);

// Reads the code that --code names into cl.code, adding to warnings what
// the person is to be told (files that could not be read, counted); the
// words of the refusal when no file gives a line to type, for status 1.
std::optional<std::string> loadCode(CommandLine& cl, std::vector<std::string>& warnings);
std::string versionText();

// The language of the speech for a keyboard template: the language of its
// layout ("de" for de.key, "en-GB" for uk.key); empty when it has none.
std::string languageOfTemplate(const std::string& templ);

// Writes a plain output (help, version, an export) to standard output and
// flushes it. A failed write (a full disk, a closed pipe) gives a message on
// standard error and status 1; otherwise 0.
int writeStandardOutput(const std::string& text);

// Whether the command of the command line takes over the console (then
// runOnConsole runs it, once the entry has attached one).
bool takesConsole(const CommandLine& cl);
// Runs a command that does not take over the console (help, version, a bad
// option, the plain outputs) and returns the program's status.
int runPlain(const CommandLine& cl);
// Runs a command that takes over the console, on the attached one.
ProgramResult runOnConsole(const CommandLine& cl);

// Runs the tutor on the attached console with the positional arguments.
// Returns 0 at a normal end, 1 when the keyboard template cannot be opened,
// and 128 + the signal number when the person interrupts the program.
// A goal given (goalMinutes not 0) is kept in the statistics first. With a
// server given, every line is also sent there. The drill the menu opens aims
// at targetWpm, its speed test is of testKind and races pace. With code
// given, Text Practice practises it (codePractice) and the drill and the
// speed test take their text from it.
ProgramResult runTutor(const std::vector<std::string>& positional, int goalMinutes = 0,
                       const stats::ServerOptions& server = {},
                       unsigned targetWpm = DrillTarget::kDefaultWpm,
                       const stats::TestKind& testKind = {}, const PaceSetting& pace = {},
                       const CodeText* code = nullptr);
