/*
 * Turns the words of the command line into a CommandLine and runs what it asks for. One table,
 * kCommands, feeds the getopt_long options, the usage text, the checks of single values and the
 * choice of the body to run. parseCommandLine first reads the words through that table, then
 * checks how the options combine, since that can be judged only once the command is known. A
 * failure is not printed while parsing: it becomes a CommandLine with the action Error, which
 * runPlain prints. loadCode has to come between parsing and running when --code is given, and
 * takesConsole tells whether runOnConsole or runPlain may take the result.
 */
#include "shell/program.h"

#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include "base/printable.h"
#include "classroom/classname.h"
#include "classroom/exams.h"
#include "shell/classscreen.h"
#include "shell/classwatch.h"
#include "shell/codefiles.h"
#include "shell/drillcommands.h"
#include "shell/examcommands.h"
#include "shell/examscreen.h"
#include "shell/export.h"
#include "shell/layoutcommands.h"
#include "shell/servercommands.h"
#include "shell/statsscreen.h"
#include "shell/testcommands.h"
#include "shell/tutor.h"
#include "stats/goal.h"

namespace {

// Where parsing stands: the command line so far, and what only the end of
// the words decides (help and version win over everything, one command).
struct Parse {
  CommandLine cl;
  bool helped = false;
  bool versioned = false;
  // Set by the option itself, so that --tab-width with the default number still counts as given
  // when --code is missing.
  bool tabWidthGiven = false;
  // Tells --exam from --exam-close and --exam-report, which put their number in the same
  // cl.exam.id.
  bool examGiven = false;
  // Counts the command options met, not the different ones: --stats --stats makes 2 and is refused
  // like --stats --drill.
  int commands = 0;
};

// A whole number an option takes: its range, the default the usage shows,
// the unit its message names ("minutes"; none when empty) and where it goes.
struct Number {
  // Both ends of the range are accepted values.
  long least;
  long most;
  // Printed in the usage and nothing more: the parser does not store it, so an option not given
  // leaves the field as CommandLine starts it.
  long fallback;
  std::string_view unit;
  // A bare function pointer, so that the table can be constexpr; the lambdas put here can capture
  // nothing and reach the command line through their argument.
  void (*keep)(CommandLine&, long);
};

// What an option does with its value (or with nothing, for one that takes
// none): the words of the failure, or nothing when it is accepted.
using Apply = std::optional<std::string> (*)(Parse&, const char* value);

// One line for each option of the command line, in the order of the usage:
// its long option (none for the tutor, which is the words without one), its
// short letter, the name of its value in the usage (none when it takes no
// value), its help (a new line goes on in the help column), and what it is:
// a command, with a body run inside the session on the console or a plain
// output, or a setting. A value is checked by the row's number or apply.
struct Command {
  // The row without a name is left out of the getopt_long table, the usage and the list of
  // commands.
  const char* option = nullptr;
  char letter = 0;
  const char* valueName = nullptr;
  std::string_view help = {};
  bool isCommand = false;
  // The rows of settings carry this default too, so a search by action has to look at isCommand as
  // well, as commandOf does.
  CommandLine::Action action = CommandLine::Tutor;
  // When a row has both, the number is checked and kept first and apply runs after it; --tab-width
  // relies on this.
  std::optional<Number> number = std::nullopt;
  Apply apply = nullptr;
  // A command's row sets exactly one of onConsole and plain. takesConsole decides by onConsole,
  // and runPlain calls plain without testing it, so a command with neither would call a null
  // pointer.
  ProgramResult (*onConsole)(const CommandLine&) = nullptr;
  int (*plain)(const CommandLine&) = nullptr;
};

// Refuses an empty value, as in --sample= or --sample "". The callers store the value before they
// ask; that does no harm, because a failure throws the whole CommandLine away.
std::optional<std::string> needsText(const char* value, std::string_view option,
                                     std::string_view what) {
  if (*value != '\0') return std::nullopt;
  return "morvane: --" + std::string(option) + " needs " + std::string(what);
}

// An exam's number, for the option named.
std::optional<std::string> examNumber(Parse& p, const char* value, std::string_view option) {
  // The least number is 1, so an id of 0 can stand for no exam given, which the body of --export
  // relies on.
  std::string message;
  const std::optional<long> n =
      wholeNumber(option, value, 1, std::numeric_limits<long>::max(), "", message);
  if (!n) return message;
  p.cl.exam.id = *n;
  return std::nullopt;
}

// Fills both the parsed time and the words as typed. The words are kept because parseCommandLine
// quotes them when --closes turns out not to be after --opens.
std::optional<std::string> examTime(const char* value, std::string_view option,
                                    std::optional<int64_t>& into, std::string& given) {
  given = value;
  into = parseExamTime(value);
  if (into) return std::nullopt;
  return "morvane: --" + std::string(option) +
         " takes a date and time as ISO 8601 writes it (2027-01-18T09:00, local time unless an "
         "offset such as +01:00 or Z follows), not '" +
         printable(given) + "'";
}

// The order matters beyond the usage: an option without a letter gets its getopt_long value from
// its row's index, and commandOf falls back to row 0, so the tutor stays first. A new row is
// enough to have an option parsed and listed in the usage; which options go together is decided in
// placeNamedFiles and parseCommandLine, so a new command may need a place there too.
constexpr Command kCommands[] = {
    {.isCommand = true,
     .action = CommandLine::Tutor,
     .onConsole =
         [](const CommandLine& cl) {
           // The code is lent as a bare pointer: cl keeps it alive and must outlast the run. It is
           // null when no code was loaded.
           return runTutor(cl.positional, cl.goalMinutes, cl.server, cl.targetWpm, cl.testKind,
                           cl.pace, cl.code.get());
         }},
    {.option = "stats",
     .help = "show the statistics screen: weak keys and progress",
     .isCommand = true,
     .action = CommandLine::Stats,
     .onConsole = [](const CommandLine& cl) { return runStatsScreen(cl.positional); }},
    {.option = "drill",
     .help = "practise lines made for your weakest keys",
     .isCommand = true,
     .action = CommandLine::Drill,
     .onConsole =
         [](const CommandLine& cl) {
           return runDrill(cl.positional, cl.targetWpm, cl.goalMinutes, cl.server, cl.pace,
                           cl.code.get());
         }},
    {.option = "test",
     .help = "a speed test of 30 seconds, raced against your best",
     .isCommand = true,
     .action = CommandLine::Test,
     .onConsole =
         [](const CommandLine& cl) {
           return runSpeedTest(cl.positional, cl.testKind, cl.pace, cl.server, cl.code.get());
         }},
    {.option = "test-seconds",
     .valueName = "N",
     .help = "a speed test of N seconds",
     .number = Number{10, 600, 30, "seconds",
                      [](CommandLine& cl, long n) {
                        // --test-seconds and --test-words write the same unit and length, so the
                        // last one on the line wins: --test-seconds 60 --test-words 25 gives a
                        // test of 25 words.
                        cl.testKind.unit = stats::TestKind::Unit::seconds;
                        cl.testKind.length = static_cast<uint32_t>(n);
                        cl.testLengthGiven = true;
                      }}},
    {.option = "test-words",
     .valueName = "N",
     .help = "a speed test of N words, in place of a time",
     .number = Number{10, 1000, 50, "words",
                      [](CommandLine& cl, long n) {
                        cl.testKind.unit = stats::TestKind::Unit::words;
                        cl.testKind.length = static_cast<uint32_t>(n);
                        cl.testLengthGiven = true;
                      }}},
    {.option = "test-text",
     .valueName = "KIND",
     .help = "what the speed test types: words (the sample's commonest)\nor sample (its lines in "
             "order)",
     .apply = [](Parse& p, const char* value) -> std::optional<std::string> {
       const std::string kind = value;
       if (kind != "words" && kind != "sample")
         return "morvane: --test-text takes words or sample, not '" + printable(kind) + "'";
       p.cl.testKind.text = kind;
       p.cl.testTextGiven = true;
       return std::nullopt;
     }},
    {.option = "pace",
     .valueName = "PACE",
     .help = "race a marker through the text: best, average (of the last\n10), last, or a "
             "speed in words a minute (1 to 300)",
     .apply = [](Parse& p, const char* value) -> std::optional<std::string> {
       const std::string pace = value;
       if (pace == "best") {
         p.cl.pace.kind = PaceSetting::Kind::best;
       } else if (pace == "average") {
         p.cl.pace.kind = PaceSetting::Kind::average;
       } else if (pace == "last") {
         p.cl.pace.kind = PaceSetting::Kind::last;
       } else {
         // The names are tried first and a number last. The message wholeNumber writes is dropped,
         // because it would speak of numbers alone while the three names are accepted too. So 60
         // sets the kind wpm with 60, while 0, 301 and fast get the message below.
         std::string message;
         const std::optional<long> wpm = wholeNumber("pace", value, 1, 300, "", message);
         if (!wpm)
           return "morvane: --pace takes best, average, last or a whole number from 1 to 300, "
                  "not '" +
                  printable(pace) + "'";
         p.cl.pace.kind = PaceSetting::Kind::wpm;
         p.cl.pace.wpm = static_cast<uint32_t>(*wpm);
       }
       return std::nullopt;
     }},
    {.option = "target-wpm",
     .valueName = "N",
     .help = "the drill's target speed in words (5 keys) a minute",
     .number = Number{1, 300, DrillTarget::kDefaultWpm, "",
                      [](CommandLine& cl, long n) { cl.targetWpm = static_cast<unsigned>(n); }}},
    {.option = "goal",
     .valueName = "MINUTES",
     .help = "practice minutes a day to aim at, kept until set again",
     .number =
         Number{stats::kLeastGoalMinutes, stats::kMostGoalMinutes, stats::kDefaultGoalMinutes,
                "minutes", [](CommandLine& cl, long n) { cl.goalMinutes = static_cast<int>(n); }}},
    {.option = "export",
     .valueName = "FORMAT",
     .help = "write the line history to standard output (csv or json)",
     .isCommand = true,
     .action = CommandLine::Export,
     .apply = [](Parse& p, const char* value) -> std::optional<std::string> {
       // Stored before it is checked, so that the comparison and the message both work on the
       // string; a refused format is lost with the rest of the parse.
       p.cl.exportFormat = value;
       if (p.cl.exportFormat == "csv" || p.cl.exportFormat == "json") return std::nullopt;
       return "morvane: --export takes csv or json, not '" + printable(p.cl.exportFormat) + "'";
     },
     .plain =
         [](const CommandLine& cl) {
           // Three sources, the narrowest first: one exam's results, the lines on a class server,
           // the local record. parseCommandLine has already refused --exam without a server, so
           // the connection string is there when the number is not 0.
           if (cl.exam.id != 0)
             return runExamExport(cl.exportFormat, cl.server.conninfo, cl.exam.id);
           return cl.server.given()
                      ? runServerExport(cl.exportFormat, cl.server.conninfo, cl.server.className)
                      : runExport(cl.exportFormat, cl.positional, cl.exportTests);
         }},
    {.option = "tests",
     .help = "with --export: the speed tests, one row a test, not the lines",
     .apply = [](Parse& p, const char*) -> std::optional<std::string> {
       p.cl.exportTests = true;
       return std::nullopt;
     }},
    {.option = "make-course",
     .help = "write a course for TEMPLATE to standard output",
     .isCommand = true,
     .action = CommandLine::MakeCourse,
     .plain = [](const CommandLine& cl) { return runMakeCourse(cl.positional); }},
    {.option = "server",
     .valueName = "CONNINFO",
     .help = "also send every line to a class server (a libpq connection\n"
             "string or URI; MORVANE_SERVER when not given)",
     .apply = [](Parse& p, const char* value) -> std::optional<std::string> {
       // Kept as typed. Whether libpq can read it is asked once after the loop, which then covers
       // a string taken from MORVANE_SERVER as well.
       p.cl.server.conninfo = value;
       return std::nullopt;
     }},
    {.option = "class",
     .valueName = "NAME",
     .help = "the class the lines sent belong to",
     .apply = [](Parse& p, const char* value) -> std::optional<std::string> {
       const std::string name = value;
       // An empty fault means that the name is accepted; otherwise its words end the message,
       // after the quoted name.
       const std::string fault = stats::classNameFault(name);
       if (!fault.empty())
         return "morvane: --class takes a name of 1 to " + std::to_string(stats::kClassNameLimit) +
                " characters, no control, direction or zero-width characters and no blank at "
                "either end; '" +
                printable(name) + "' " + fault;
       p.cl.server.className = name;
       return std::nullopt;
     }},
    {.option = "no-wait",
     .help = "at the end, leave the lines not yet sent for the next run",
     .apply = [](Parse& p, const char*) -> std::optional<std::string> {
       p.cl.server.noWait = true;
       return std::nullopt;
     }},
    {.option = "server-setup",
     .help = "create or upgrade the class server's schema and roles",
     .isCommand = true,
     .action = CommandLine::ServerSetup,
     .plain = [](const CommandLine& cl) { return runServerSetup(cl.server.conninfo); }},
    {.option = "class-report",
     .help = "show the teacher's report of the class server",
     .isCommand = true,
     .action = CommandLine::ClassReport,
     .onConsole =
         [](const CommandLine& cl) {
           return runClassReport(cl.server.conninfo, cl.server.className);
         }},
    {.option = "class-watch",
     .help = "show the teacher's live board of the class: who practises now",
     .isCommand = true,
     .action = CommandLine::ClassWatch,
     .onConsole =
         [](const CommandLine& cl) {
           return runClassWatch(cl.server.conninfo, cl.server.className);
         }},
    {.option = "exam-set",
     .valueName = "FILE",
     .help = "set the class an exam: the file's lines, typed for --minutes\n"
             "(a teacher; prints the exam's number)",
     .isCommand = true,
     .action = CommandLine::ExamSet,
     .apply = [](Parse& p, const char* value) -> std::optional<std::string> {
       p.cl.exam.file = value;
       return needsText(value, "exam-set", "a file name");
     },
     .plain = [](const CommandLine& cl) { return runExamSet(cl); }},
    {.option = "minutes",
     .valueName = "M",
     .help = "with --exam-set: the exam's length, 1 to 60 minutes",
     .apply = [](Parse& p, const char* value) -> std::optional<std::string> {
       std::string message;
       // Checked here and not by a number in the row, because usageText prints a number's fallback
       // and an exam's length has none: it must be given. A length of 0 later means that --minutes
       // was missing.
       const std::optional<long> m = wholeNumber("minutes", value, stats::kExamLeastMinutes,
                                                 stats::kExamMostMinutes, "minutes", message);
       if (!m) return message;
       p.cl.exam.minutes = static_cast<int>(*m);
       return std::nullopt;
     }},
    {.option = "title",
     .valueName = "TEXT",
     .help = "with --exam-set: the exam's title (the file's name)",
     .apply = [](Parse& p, const char* value) -> std::optional<std::string> {
       const std::string title = value;
       const std::string fault = stats::titleFault(title, stats::kExamTitleLimit);
       if (!fault.empty())
         return "morvane: --title takes 1 to " + std::to_string(stats::kExamTitleLimit) +
                " characters, no control, direction or zero-width characters; '" +
                printable(title) + "' " + fault;
       p.cl.exam.title = title;
       return std::nullopt;
     }},
    {.option = "opens",
     .valueName = "WHEN",
     .help = "with --exam-set: when the exam opens, as 2027-01-18T09:00,\n"
             "local time unless +01:00 or Z follows (now)",
     .apply = [](Parse& p, const char* value) -> std::optional<std::string> {
       return examTime(value, "opens", p.cl.exam.opensUtc, p.cl.exam.opensText);
     }},
    {.option = "closes",
     .valueName = "WHEN",
     .help = "with --exam-set: when the exam closes (7 days after it opens)",
     .apply = [](Parse& p, const char* value) -> std::optional<std::string> {
       return examTime(value, "closes", p.cl.exam.closesUtc, p.cl.exam.closesText);
     }},
    {.option = "exam-list",
     .help = "list the class's exams",
     .isCommand = true,
     .action = CommandLine::ExamList,
     .plain = [](const CommandLine& cl) { return runExamList(cl); }},
    {.option = "exam-close",
     .valueName = "N",
     .help = "close exam N now",
     .isCommand = true,
     .action = CommandLine::ExamClose,
     .apply = [](Parse& p, const char* value) { return examNumber(p, value, "exam-close"); },
     .plain = [](const CommandLine& cl) { return runExamClose(cl); }},
    {.option = "exam-report",
     .valueName = "N",
     .help = "show the results of exam N, the fastest first",
     .isCommand = true,
     .action = CommandLine::ExamReport,
     .apply = [](Parse& p, const char* value) { return examNumber(p, value, "exam-report"); },
     .onConsole =
         [](const CommandLine& cl) { return runExamReport(cl.server.conninfo, cl.exam.id); }},
    {.option = "exam",
     .valueName = "N",
     .help = "with --export --server: the results of exam N, not the lines",
     .apply =
         [](Parse& p, const char* value) {
           // Noted before the number is checked; a bad number ends the parse anyway.
           p.examGiven = true;
           return examNumber(p, value, "exam");
         }},
    {.option = "list-layouts",
     .help = "list the system's keyboard layouts and variants",
     .isCommand = true,
     .action = CommandLine::ListLayouts,
     .plain = [](const CommandLine&) { return runListLayouts(); }},
    {.option = "make-template",
     .valueName = "LAYOUT",
     .help = "write the template of a layout to standard output",
     .isCommand = true,
     .action = CommandLine::MakeTemplate,
     .apply = [](Parse& p, const char* value) -> std::optional<std::string> {
       p.cl.layoutName = value;
       return std::nullopt;
     },
     .plain = [](const CommandLine& cl) { return runMakeTemplate(cl.layoutName); }},
    {.option = "sample",
     .valueName = "FILE",
     .help = "the sample text, in place of SAMPLE",
     .apply = [](Parse& p, const char* value) -> std::optional<std::string> {
       // Kept apart from the positions, since the command that decides where a sample belongs may
       // come later on the line. placeNamedFiles moves it once all the words are read. The next
       // three options work the same way.
       p.cl.named.sample = value;
       return needsText(value, "sample", "a file name");
     }},
    {.option = "course",
     .valueName = "FILE",
     .help = "the course file, in place of COURSE",
     .apply = [](Parse& p, const char* value) -> std::optional<std::string> {
       p.cl.named.course = value;
       return needsText(value, "course", "a file name");
     }},
    {.option = "layout",
     .valueName = "TEMPLATE",
     .help = "the keyboard template, in place of TEMPLATE",
     .apply = [](Parse& p, const char* value) -> std::optional<std::string> {
       p.cl.named.templ = value;
       return needsText(value, "layout", "a keyboard template");
     }},
    {.option = "record",
     .valueName = "FILE",
     .help = "the record file, in place of RECORD",
     .apply = [](Parse& p, const char* value) -> std::optional<std::string> {
       p.cl.named.record = value;
       return needsText(value, "record", "a file name");
     }},
    {.option = "quiet",
     .help = "no beep or bell when the timing of a line starts",
     .apply = [](Parse& p, const char*) -> std::optional<std::string> {
       p.cl.quiet = true;
       return std::nullopt;
     }},
    {.option = "no-blink",
     .help = "show blinking things steadily",
     .apply = [](Parse& p, const char*) -> std::optional<std::string> {
       p.cl.steadyBlink = true;
       return std::nullopt;
     }},
    {.option = "speak",
     .help = "speak the screens, the lines to type, mistakes and scores",
     .apply = [](Parse& p, const char*) -> std::optional<std::string> {
       p.cl.speak = true;
       return std::nullopt;
     }},
    {.option = "voice",
     .valueName = "NAME",
     .help = "the voice to speak with (speech-dispatcher's or eSpeak NG's)",
     .apply = [](Parse& p, const char* value) -> std::optional<std::string> {
       p.cl.voice = value;
       return needsText(value, "voice", "the name of a voice");
     }},
    {.option = "rate",
     .valueName = "N",
     .help = "how fast to speak, from -100 to 100",
     .number =
         Number{-100, 100, 0, "", [](CommandLine& cl, long n) { cl.rate = static_cast<int>(n); }}},
    {.option = "speech-log",
     .valueName = "FILE",
     .help = "also write every spoken message to FILE",
     .apply = [](Parse& p, const char* value) -> std::optional<std::string> {
       p.cl.speechLog = value;
       return needsText(value, "speech-log", "a file name");
     }},
    {.option = "screen-reader",
     .help = "keep the screen easy for your own screen reader",
     .apply = [](Parse& p, const char*) -> std::optional<std::string> {
       // Includes what --no-blink does, so the two need not be given together.
       p.cl.screenReader = true;
       p.cl.steadyBlink = true;
       return std::nullopt;
     }},
    {.option = "code",
     .valueName = "PATH",
     .help = "practise the code in a file or a folder (again for more):\n"
             "Text Practice and --drill then take their lines from it",
     .apply = [](Parse& p, const char* value) -> std::optional<std::string> {
       // Adds to the list where the other options with a value replace it: --code a --code b reads
       // both, in that order.
       p.cl.codePaths.emplace_back(value);
       return needsText(value, "code", "a file or a folder");
     }},
    {.option = "type-indent",
     .help = "type the code's indentation too (it is typed for you)",
     .apply = [](Parse& p, const char*) -> std::optional<std::string> {
       p.cl.typeIndent = true;
       return std::nullopt;
     }},
    {.option = "tab-width",
     .valueName = "N",
     .help = "the columns between the code's tab stops",
     .number = Number{kLeastTabWidth, kMostTabWidth, kDefaultTabWidth, "",
                      [](CommandLine& cl, long n) { cl.tabWidth = static_cast<int>(n); }},
     .apply = [](Parse& p, const char*) -> std::optional<std::string> {
       // The row's number has already checked and kept the width; this marks that it was given.
       p.tabWidthGiven = true;
       return std::nullopt;
     }},
    {.option = "help",
     .letter = 'h',
     .help = "show this help and exit",
     .apply = [](Parse& p, const char*) -> std::optional<std::string> {
       p.helped = true;
       return std::nullopt;
     }},
    {.option = "version",
     .letter = 'V',
     .help = "show the version and exit",
     .apply = [](Parse& p, const char*) -> std::optional<std::string> {
       p.versioned = true;
       return std::nullopt;
     }},
};

// getopt_long's value for the option of row i: its short letter, or a
// number past every character.
constexpr int kLongOnlyBase = 256;
// So --help in its row gives 'h' and --stats in row 1 gives 257. The numbers from 256 up can not
// meet a letter, nor the ':' and '?' that getopt_long returns for its own reports.
int optionValue(size_t row) {
  return kCommands[row].letter != 0 ? kCommands[row].letter : kLongOnlyBase + static_cast<int>(row);
}

// The null flag makes getopt_long return the option's value instead of storing it somewhere. The
// names point into the table's literals, which last as long as the program. The entry of zeros
// marks the end; without it getopt_long would read past the vector.
std::vector<option> longOptions() {
  std::vector<option> options;
  for (size_t i = 0; i < std::size(kCommands); ++i)
    if (kCommands[i].option != nullptr)
      options.push_back({kCommands[i].option,
                         kCommands[i].valueName != nullptr ? required_argument : no_argument,
                         nullptr, optionValue(i)});
  options.push_back({nullptr, 0, nullptr, 0});
  return options;
}

// ":hV": the short letters, each taking no value.
std::string shortOptions() {
  // The leading colon makes getopt_long return ':' for a missing value, which tells it apart from
  // the '?' of an unknown option. A letter whose option takes a value would need a colon of its
  // own after it, which is not added here.
  std::string letters = ":";
  for (const Command& c : kCommands)
    if (c.letter != 0) letters += c.letter;
  return letters;
}

// Null for a value that belongs to no row; the '?' of an unknown option ends up there.
const Command* rowOf(int value) {
  for (size_t i = 0; i < std::size(kCommands); ++i)
    if (kCommands[i].option != nullptr && optionValue(i) == value) return &kCommands[i];
  return nullptr;
}

// "--stats, --drill, --export and --make-course"
std::string commandOptions() {
  std::vector<std::string> names;
  for (const Command& c : kCommands)
    if (c.isCommand && c.option != nullptr) names.push_back(std::string("--") + c.option);
  // The first name gets nothing before it, the last one " and ", those between a comma.
  std::string text;
  for (size_t i = 0; i < names.size(); ++i)
    text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  return text;
}

// The row of a command, for its name and its body. Help, Version and Error have no command row and
// would get the tutor's, so takesConsole and runPlain deal with those three before they ask.
const Command& commandOf(CommandLine::Action action) {
  for (const Command& c : kCommands)
    if (c.isCommand && c.action == action) return c;
  return kCommands[0];
}

std::string failureText(std::string message) {
  return std::move(message) + "\nTry 'morvane --help' for more information.";
}

// Puts the files named by --sample, --course, --layout and --record in the
// places of the positions they stand for, for the commands that take them;
// the words of the failure for a command that takes no such file.
std::optional<std::string> placeNamedFiles(CommandLine& cl) {
  // A reference into cl, which stays good below because the positions are a different member from
  // the named files.
  const TutorFiles& named = cl.named;
  struct Named {
    // A reference and not a copy: refused recognises a file by the address of its field in
    // cl.named.
    const std::string& value;
    const char* option;
    const char* goesWith;
  };
  // When several files are out of place, the first in this order is the one reported.
  const Named all[] = {
      {named.sample, "sample", "the tutor, --stats, --drill or --make-course"},
      {named.course, "course", "the tutor, --stats or --drill"},
      {named.templ, "layout", "the tutor, --stats, --drill, --make-course or --exam-set"},
      {named.record, "record", "the tutor, --stats, --drill or --export"},
  };
  // Gives the message for the first named file that is not among those taken. Fields are compared
  // by address, not by text: --make-course refuses --course a.txt even when --sample is a.txt as
  // well.
  const auto refused =
      [&all](std::initializer_list<const std::string*> taken) -> std::optional<std::string> {
    for (const Named& n : all) {
      if (n.value.empty()) continue;
      bool ok = false;
      for (const std::string* t : taken) ok = ok || t == &n.value;
      if (!ok) return std::string("morvane: --") + n.option + " goes with " + n.goesWith;
    }
    return std::nullopt;
  };
  // A value given goes in its place; the places before it that were not
  // given take the command's defaults.
  const auto place = [&cl](size_t at, const std::string& value,
                           const std::vector<std::string>& defaults) {
    // defaults needs an entry for each place up to at. For --make-course --sample my.txt the first
    // call does nothing, as no template is named; the second fills place 0 with "" and place 1
    // with the default, then puts my.txt in place 1. The empty place 0 is what parseCommandLine
    // later reports as a missing template.
    if (value.empty()) return;
    while (cl.positional.size() <= at) cl.positional.push_back(defaults[cl.positional.size()]);
    cl.positional[at] = value;
  };
  switch (cl.action) {
    case CommandLine::Tutor:
    case CommandLine::Stats:
    case CommandLine::Drill:
    case CommandLine::Test: {
      // With nothing named, the positions stay exactly as typed; going on would write out the
      // defaults of those left off.
      if (named.sample.empty() && named.course.empty() && named.templ.empty() &&
          named.record.empty())
        return std::nullopt;
      // Starts from the positions typed, with defaults for the rest, and lets each named file
      // replace its own: a name given by an option wins over one given by position.
      TutorFiles files = filesOf(cl.positional);
      for (auto [value, into] :
           {std::pair{&named.sample, &files.sample}, std::pair{&named.course, &files.course},
            std::pair{&named.templ, &files.templ}, std::pair{&named.record, &files.record}})
        if (!value->empty()) *into = *value;
      // Positions count from the left, so the first four are written out in full: --record my.rec
      // alone gives the default sample, course and template, then my.rec.
      std::vector<std::string> placed = {files.sample, files.course, files.templ, files.record};
      // The colour has no option of its own. It is kept only when a fifth word was typed; adding
      // it otherwise would make the default look like a choice.
      if (cl.positional.size() > placed.size()) placed.push_back(files.colour);
      cl.positional = std::move(placed);
      return std::nullopt;
    }
    case CommandLine::MakeCourse:
      if (std::optional<std::string> wrong = refused({&named.sample, &named.templ})) return wrong;
      // The order here is the template and then the sample, unlike the tutor's, where the sample
      // comes first and the template third.
      place(0, named.templ, {""});
      place(1, named.sample, {"", filesOf({}).sample});
      return std::nullopt;
    case CommandLine::ExamSet:
      // Nothing is moved: runExamSet gets the whole command line, and the template stays in
      // cl.named.
      return refused({&named.templ});
    case CommandLine::Export:
      if (std::optional<std::string> wrong = refused({&named.record})) return wrong;
      // The record is the third place from the tutor's course but the first and only one here, so
      // --export csv --record a.rec equals --export csv a.rec.
      place(0, named.record, {filesOf({}).record});
      return std::nullopt;
    default:
      // The other commands take none of the four files, so the first one named is the failure.
      return refused({});
  }
}

// Starts from a fresh CommandLine, so nothing read before the failure can reach a command.
CommandLine failure(std::string message) {
  CommandLine cl;
  cl.action = CommandLine::Error;
  cl.error = failureText(std::move(message));
  return cl;
}

}  // namespace

// Gives the number, or nothing and the words of the failure in message; on success message is left
// alone. The whole text must be the number: 12x and 10.5 stop at a character that is not a digit
// and are refused, and so is an empty text. Blanks before the number and a plus sign pass, because
// strtol accepts them.
std::optional<long> wholeNumber(std::string_view option, const char* text, long least, long most,
                                std::string_view unit, std::string& message) {
  // strtol reports a number too large for a long through errno alone and does not clear it on
  // success, so an old error would otherwise refuse a good number.
  errno = 0;
  char* end = nullptr;
  const long n = std::strtol(text, &end, 10);
  if (errno == 0 && end != text && *end == '\0' && n >= least && n <= most) return n;
  // With the unit "minutes", the range 1 to 60 and the text 75 this reads "takes a whole number of
  // minutes from 1 to 60, not '75'"; without a unit the "of minutes" is left out.
  message = "morvane: --" + std::string(option) + " takes a whole number " +
            (unit.empty() ? std::string() : "of " + std::string(unit) + " ") + "from " +
            std::to_string(least) + " to " + std::to_string(most) + ", not '" + printable(text) +
            "'";
  return std::nullopt;
}

// Reads the words first and judges their combination afterwards, so the options may come in any
// order. The checks after the loop build on one another: the action is settled first, then the
// named files take their places, then the environment may supply the server, and the rules about
// servers and positions come last. The first failure found is the one returned. getopt_long keeps
// its state in globals, so two parses must not run at the same time.
CommandLine parseCommandLine(const std::vector<std::string>& args) {
  // getopt_long works on argv: a copy that it may permute, program name first.
  std::vector<std::string> words;
  words.reserve(args.size() + 1);
  words.emplace_back("morvane");
  words.insert(words.end(), args.begin(), args.end());
  // The pointers lead into the strings of words, so words must not grow or change from here on.
  // getopt_long may reorder the pointers in argv; the strings stay where they are.
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  Parse p;
  CommandLine& cl = p.cl;
  const std::vector<option> options = longOptions();
  const std::string letters = shortOptions();
  // Keeps getopt_long from printing messages of its own; each failure is returned in the
  // CommandLine instead.
  opterr = 0;
  optind = 0;  // 0 also resets getopt's own state, for a second parse
  for (;;) {
    int index = 0;
    // The count leaves out the null at the end of argv. The result is a row's value from
    // optionValue, -1 at the end of the options, ':' for a missing value or '?' for a word it
    // refuses.
    const int c = getopt_long(static_cast<int>(words.size()), argv.data(), letters.c_str(),
                              options.data(), &index);
    if (c == -1) break;
    // getopt_long has stepped past the option by now, so the word before optind is the one to
    // name. A value can be missing only after the last word; before that, the next word is taken
    // as the value.
    if (c == ':')
      return failure("morvane: option '" + printable(argv[static_cast<size_t>(optind) - 1]) +
                     "' needs a value");
    const Command* row = rowOf(c);
    if (row == nullptr) {
      // An unknown short option is in optopt; a long one is the word
      // getopt_long has just passed.
      if (optopt != 0)
        return failure("morvane: unknown option '-" +
                       printable(std::string(1, static_cast<char>(optopt))) + "'");
      return failure("morvane: unknown option '" +
                     printable(argv[static_cast<size_t>(optind) - 1]) + "'");
    }
    // With several commands the last one stays in cl.action, but the count then refuses the line.
    if (row->isCommand) {
      cl.action = row->action;
      ++p.commands;
    }
    // optarg is null for an option that takes no value, so a row with a number must have a
    // valueName too.
    if (row->number) {
      std::string message;
      const std::optional<long> n = wholeNumber(row->option, optarg, row->number->least,
                                                row->number->most, row->number->unit, message);
      if (!n) return failure(message);
      row->number->keep(cl, *n);
    }
    // Options without a value get a null optarg here, which their apply functions ignore.
    if (row->apply != nullptr)
      if (std::optional<std::string> wrong = row->apply(p, optarg)) return failure(*wrong);
  }
  // getopt_long has moved the positional arguments, in their order, behind
  // the options; those after "--" are positional whatever they look like.
  for (size_t i = static_cast<size_t>(optind); i < words.size(); ++i)
    cl.positional.emplace_back(argv[i]);
  // Looked at after the loop: a word refused inside it, as in --help --rate 500, still gives the
  // error. The checks of combinations below are skipped, so --help --stats --drill shows the help.
  // Help comes before version when both are given.
  if (p.helped) {
    cl.action = CommandLine::Help;
    return cl;
  }
  if (p.versioned) {
    cl.action = CommandLine::Version;
    return cl;
  }
  if (p.commands > 1) return failure("morvane: choose one of " + commandOptions());
  // A test's length alone starts the test, in place of --test.
  if (cl.testLengthGiven && p.commands == 0) cl.action = CommandLine::Test;
  // A length without a command has become a test just above, so with the tutor it is --test-text
  // alone that passes here: it sets what the speed test types when started from the menu.
  if ((cl.testLengthGiven || cl.testTextGiven) && cl.action != CommandLine::Test &&
      cl.action != CommandLine::Tutor)
    return failure(
        "morvane: --test-seconds, --test-words and --test-text go with the tutor or --test");
  if (cl.pace.kind != PaceSetting::Kind::off && cl.action != CommandLine::Test &&
      cl.action != CommandLine::Tutor && cl.action != CommandLine::Drill)
    return failure("morvane: --pace goes with the tutor, --drill or --test");
  // Needs the final action, and has to run before the checks below that look at the positions, so
  // that a file named by an option is judged like one typed in its place.
  if (std::optional<std::string> wrong = placeNamedFiles(cl)) return failure(*wrong);
  // The goal is stored by a command that practises.
  if (cl.goalMinutes != 0 && cl.action != CommandLine::Tutor && cl.action != CommandLine::Drill)
    return failure("morvane: --goal goes with the tutor or --drill");
  if (!cl.codePaths.empty() && cl.action != CommandLine::Tutor && cl.action != CommandLine::Drill &&
      cl.action != CommandLine::Test)
    return failure("morvane: --code goes with the tutor, --drill or --test");
  // These two say how code is read or typed and mean nothing without it. When both are given, the
  // message names --type-indent.
  if (cl.codePaths.empty() && (cl.typeIndent || p.tabWidthGiven))
    return failure(std::string("morvane: --") + (cl.typeIndent ? "type-indent" : "tab-width") +
                   " goes with --code");
  // The environment names the class server when the command line does not,
  // as libpq's own PG* variables name its defaults.
  if (!cl.server.given())
    if (const char* fromEnvironment = std::getenv("MORVANE_SERVER"))
      cl.server.conninfo = fromEnvironment;
  // A connection string libpq can not read may still hold a password: it is
  // not shown. Without libpq it can not be read at all: reaching the server
  // then says why.
  if (cl.server.given() && stats::pgClientMissing().empty() &&
      !stats::validConninfo(cl.server.conninfo))
    return failure(
        "morvane: the class server's connection string can not be read (libpq's key=value words or "
        "a "
        "postgresql:// URI)");
  // The exam's number is not looked at, since --exam-close, --exam-report and --exam set that one.
  const bool examOption =
      cl.exam.minutes != 0 || !cl.exam.title.empty() || cl.exam.opensUtc || cl.exam.closesUtc;
  if (examOption && cl.action != CommandLine::ExamSet)
    return failure("morvane: --minutes, --title, --opens and --closes go with --exam-set");
  if (cl.action == CommandLine::ExamSet && cl.exam.minutes == 0)
    return failure("morvane: --exam-set needs --minutes M (1 to 60)");
  // Compared as parsed numbers, not as the words typed. Equal times are refused too, as the exam
  // would never be open. With only one of the two given there is nothing to compare here.
  if (cl.exam.opensUtc && cl.exam.closesUtc && *cl.exam.closesUtc <= *cl.exam.opensUtc)
    return failure("morvane: --closes " + printable(cl.exam.closesText) + " is not after --opens " +
                   printable(cl.exam.opensText));
  // Asks the flag and not the number, which --exam-close and --exam-report fill as well.
  if (p.examGiven && cl.action != CommandLine::Export)
    return failure("morvane: --exam goes with --export");
  if (p.examGiven && !cl.server.given())
    return failure("morvane: --export --exam needs --server CONNINFO (or MORVANE_SERVER)");
  // The commands that can do nothing without a class server; a new one has to be added here to get
  // the message below. Export is left out, because it can also read a local record.
  const bool serverCommand =
      cl.action == CommandLine::ServerSetup || cl.action == CommandLine::ClassReport ||
      cl.action == CommandLine::ExamSet || cl.action == CommandLine::ExamList ||
      cl.action == CommandLine::ExamClose || cl.action == CommandLine::ExamReport ||
      cl.action == CommandLine::ClassWatch;
  // The name can not be null here: the tutor's row is the only one without an option, and it is
  // not among these commands.
  if (serverCommand && !cl.server.given())
    return failure(std::string("morvane: --") + commandOf(cl.action).option +
                   " needs --server CONNINFO (or MORVANE_SERVER)");
  // Closing an exam and reporting on it go by the exam's number, so they need no class.
  if ((cl.action == CommandLine::ExamSet || cl.action == CommandLine::ExamList) &&
      cl.server.className.empty())
    return failure(std::string("morvane: --") + commandOf(cl.action).option +
                   " needs --class NAME");
  // Asked after the environment has been read, so MORVANE_SERVER is enough for --class.
  if (!cl.server.className.empty() && !cl.server.given())
    return failure("morvane: --class needs --server CONNINFO (or MORVANE_SERVER)");
  if (cl.exportTests && cl.action != CommandLine::Export)
    return failure("morvane: --tests goes with --export");
  // A server named by MORVANE_SERVER counts here and in the next check just as one named by
  // --server does.
  if (cl.exportTests && cl.server.given())
    return failure("morvane: --export --tests reads the record's statistics, not a server");
  // Catches a record typed as a word and one given with --record alike, since placeNamedFiles has
  // put the latter in the positions.
  if (cl.action == CommandLine::Export && cl.server.given() && !cl.positional.empty())
    return failure("morvane: --export with --server reads the server, not a record");
  // An empty first place arises when --sample was given without a template: placeNamedFiles fills
  // the gap with an empty string.
  if (cl.action == CommandLine::MakeCourse && (cl.positional.empty() || cl.positional[0].empty()))
    return failure("morvane: --make-course needs a keyboard template");
  return cl;
}

// Finds a keyboard template standing where a text is expected: in morvane de.key the name lands in
// the place of the sample. The result is advice and not a failure, so the command line stays
// usable. It expects the positions as parseCommandLine leaves them, with the named files in place.
std::vector<std::string> templateWarnings(const CommandLine& cl) {
  std::vector<std::string> texts;
  switch (cl.action) {
    case CommandLine::Tutor:
    case CommandLine::Stats:
    case CommandLine::Drill:
    case CommandLine::Test: {
      const TutorFiles files = filesOf(cl.positional);
      texts = {files.sample, files.course};
      break;
    }
    // Here the sample is the second place; the first one is meant to be a template and is not
    // looked at.
    case CommandLine::MakeCourse:
      if (cl.positional.size() > 1) texts = {cl.positional[1]};
      break;
    default:
      break;
  }
  std::vector<std::string> warnings;
  for (const std::string& name : texts)
    if (looksLikeTemplate(name))
      warnings.push_back("morvane: " + printable(name) +
                         " looks like a keyboard template; use --layout " + printable(name));
  return warnings;
}

// Reads the files of --code and hangs them on cl; it has to run before the command, which
// otherwise gets a null code. Without --code it does nothing. On a refusal its words are returned
// and cl.code stays as it was.
std::optional<std::string> loadCode(CommandLine& cl, std::vector<std::string>& warnings) {
  if (cl.codePaths.empty()) return std::nullopt;
  CodeReading reading = readCode(cl.codePaths, cl.tabWidth);
  // Added before the refusal is looked at, so the caller has the warnings even when the code as a
  // whole is refused.
  warnings.insert(warnings.end(), reading.warnings.begin(), reading.warnings.end());
  if (std::optional<std::string> refusal = codeRefusal(reading)) return refusal;
  // Has to be set before the next line, because the text is shared as const from then on.
  reading.code.typeIndent = cl.typeIndent;
  cl.code = std::make_shared<const CodeText>(std::move(reading.code));
  return std::nullopt;
}

// The synopsis, the arguments and the keys are written out by hand and must be kept in step with
// the parser; the list of options comes from kCommands.
std::string usageText() {
  std::string text =
      "Usage: morvane [OPTION]... [SAMPLE [COURSE [TEMPLATE [RECORD [COLOUR]]]]]\n"
      "       morvane --stats [SAMPLE [COURSE [TEMPLATE [RECORD [COLOUR]]]]]\n"
      "       morvane --drill [--target-wpm N] [--goal MINUTES] [SAMPLE [COURSE [TEMPLATE "
      "[RECORD [COLOUR]]]]]\n"
      "       morvane --test [--test-seconds N | --test-words N] [--pace PACE] [SAMPLE ...]\n"
      "       morvane --export csv|json [--tests] [RECORD]\n"
      "       morvane --make-course TEMPLATE [SAMPLE]\n"
      "       morvane --server-setup --server CONNINFO\n"
      "       morvane --class-report --server CONNINFO [--class NAME]\n"
      "       morvane --class-watch --server CONNINFO [--class NAME]\n"
      "       morvane --export csv|json --server CONNINFO [--class NAME]\n"
      "       morvane --exam-set FILE --server CONNINFO --class NAME --minutes M\n"
      "               [--title TEXT] [--opens WHEN] [--closes WHEN] [--layout TEMPLATE]\n"
      "       morvane --exam-list --server CONNINFO --class NAME\n"
      "       morvane --exam-close N | --exam-report N --server CONNINFO\n"
      "       morvane --export csv|json --exam N --server CONNINFO\n"
      "       morvane --list-layouts | --make-template LAYOUT\n"
      "A touch-typing tutor for the text terminal.\n"
      "\n"
      "Arguments, by position (each replaces its default):\n"
      "  SAMPLE    sample text for sentence and text practice (vx.txt)\n"
      "  COURSE    course file, practised line by line (vxcourse.txt)\n"
      "  TEMPLATE  keyboard template: uk.key, us.key, de.key, fr.key, dvorak.key,\n"
      "            colemak.key, colemakdh.key, workman.key (uk.key); or a layout\n"
      "            of the system: xkb:LAYOUT, xkb:LAYOUT(VARIANT) such as xkb:de(neo),\n"
      "            or system for this machine's own\n"
      "  RECORD    record of the course position and total practice time (vx.rec);\n"
      "            the statistics are kept beside it (vx.db)\n"
      "  COLOUR    \"color\" for a blue background, any other word for black (color)\n"
      "\n"
      "Main menu keys: 1 or C Course, 2 or L Letter Practice, 3 or S Sentence Practice,\n"
      "4 or T Text Practice, 5 or F File, 6 or H Help, 0, E or Esc Exit;\n"
      "D the drill, R the results (the statistics screen), W the speed test.\n"
      "Esc always goes back; Backspace deletes while typing; Tab starts the line\n"
      "again (not in Text Practice).\n"
      "\n"
      "Options:\n";
  // Each option's help starts in this column; a longer option is followed
  // by two blanks.
  static constexpr size_t kHelpColumn = 21;
  const auto optionLine = [&text](std::string label, std::string_view help) {
    label = "  " + label;
    // "  --stats" has 9 characters and is padded to 21. "  --make-template LAYOUT" has 24, more
    // than the column, and grows to 26, so its help starts further right.
    label.resize(std::max(label.size() + 2, kHelpColumn), ' ');
    text += label;
    // One pass for each line of the help. The column's blanks are added only when another line
    // follows, so the last one ends with its new line.
    for (size_t at = 0; at != std::string_view::npos;) {
      const size_t end = help.find('\n', at);
      text += help.substr(at, end == std::string_view::npos ? end : end - at);
      text += '\n';
      at = end == std::string_view::npos ? end : end + 1;
      if (at != std::string_view::npos) text += std::string(kHelpColumn, ' ');
    }
  };
  for (const Command& c : kCommands) {
    if (c.option == nullptr) continue;
    // Gives "-h, --help" for an option with a letter and "--stats" for one without.
    std::string label = c.letter != 0 ? std::string{'-', c.letter, ',', ' '} : std::string();
    label += std::string("--") + c.option;
    if (c.valueName != nullptr) label += std::string(" ") + c.valueName;
    std::string help(c.help);
    // Adds the default, so the help of --test-seconds ends in "(30)". An option checked by its
    // apply function has to write its default into its help itself.
    if (c.number) help += " (" + std::to_string(c.number->fallback) + ")";
    optionLine(label, help);
  }
  optionLine("--", "end of options (for a file name starting with '-')");
  return text;
}

// The language code for a template's name, or an empty string when the name does not tell, as for
// "system" or a template of the user's own.
std::string languageOfTemplate(const std::string& templ) {
  // The shipped layouts; the alternative layouts are for English.
  static constexpr std::pair<std::string_view, std::string_view> kLanguages[] = {
      {"uk", "en-GB"},     {"us", "en-US"},      {"de", "de"},           {"fr", "fr"},
      {"dvorak", "en-US"}, {"colemak", "en-US"}, {"colemakdh", "en-US"}, {"workman", "en-US"},
  };
  // A layout of the system, "xkb:de(neo)": most layouts are named by their
  // country, which is their language's code for most of them.
  if (templ.rfind("xkb:", 0) == 0) {
    // In "xkb:de(neo)" the bracket is at 6, so 6 - 4 = 2 characters are taken from position 4:
    // "de". Without a bracket the rest of the name is the layout.
    const std::string layout = templ.substr(
        4, templ.find('(') == std::string::npos ? std::string::npos : templ.find('(') - 4);
    // The countries whose code is not that of the language. This can not be one table with
    // kLanguages: there "uk" is the British template, while here Ukrainian is the language "uk" of
    // the country "ua".
    static constexpr std::pair<std::string_view, std::string_view> kCountries[] = {
        {"us", "en-US"}, {"gb", "en-GB"}, {"gr", "el"}, {"ua", "uk"}, {"se", "sv"}, {"dk", "da"}};
    for (const auto& [country, language] : kCountries)
      if (layout == country) return std::string(language);
    // A two-letter layout such as "fr" is passed on as the language; a longer name is no language
    // code and gives an empty string.
    return layout.size() == 2 ? layout : std::string();
  }
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is kept.
  // "keys/colemak.key" becomes "colemak.key" and then "colemak".
  std::string name = templ.substr(templ.find_last_of('/') + 1);
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".key") == 0)
    name.resize(name.size() - 4);
  for (const auto& [layout, language] : kLanguages)
    if (name == layout) return std::string(language);
  return {};
}

std::string versionText() { return std::string("morvane ") + MORVANE_VERSION + "\n"; }

// Writes the text and gives the exit status: 0, or 1 when it did not all go out. Both the stream
// and C's stdout are flushed, because an error such as a full disk may show only when the buffers
// are written; without this a cut-off export could end with status 0.
int writeStandardOutput(const std::string& text) {
  std::cout << text;
  std::cout.flush();
  if (std::cout.good() && std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  // Taken at once, before writing to cerr can change it. When it is 0 the message gives no reason.
  const int error = errno;
  std::cerr << "morvane: can not write to standard output"
            << (error != 0 ? std::string(": ") + std::strerror(error) : std::string()) << "\n";
  return 1;
}

// The three actions without a row are ruled out first: commandOf would answer with the tutor's row
// for them, and that one does run on the console.
bool takesConsole(const CommandLine& cl) {
  return (cl.action != CommandLine::Help && cl.action != CommandLine::Version &&
          cl.action != CommandLine::Error) &&
         commandOf(cl.action).onConsole != nullptr;
}

// Runs an action for which takesConsole is false and returns the exit status; a console command
// has a null plain and must not come here.
int runPlain(const CommandLine& cl) {
  switch (cl.action) {
    case CommandLine::Help:
      return writeStandardOutput(usageText());
    case CommandLine::Version:
      return writeStandardOutput(versionText());
    case CommandLine::Error:
      // The text was finished by failureText when parsing failed. A wrong command line ends with
      // 2, which tells it from the 1 of a failed write.
      std::cerr << cl.error << "\n";
      return 2;
    default:
      return commandOf(cl.action).plain(cl);
  }
}

// For an action that takesConsole accepts: a plain command has a null onConsole, and help, version
// or an error would start the tutor.
ProgramResult runOnConsole(const CommandLine& cl) { return commandOf(cl.action).onConsole(cl); }

// Opens a session for the files named and puts the settings of the command line into it before
// practiseTutor starts, so that the menu and its screens find them there. The goal is 0 when
// --goal was not given. The code is borrowed and must live until this returns.
ProgramResult runTutor(const std::vector<std::string>& positional, int goalMinutes,
                       const stats::ServerOptions& server, unsigned targetWpm,
                       const stats::TestKind& testKind, const PaceSetting& pace,
                       const CodeText* code) {
  return runInSession(
      positional,
      [goalMinutes, targetWpm, testKind, pace, code](Session& session) {
        session.keepGoal(goalMinutes);
        session.targetWpm = targetWpm;
        session.testKind = testKind;
        session.pace = pace;
        session.code = code;
        practiseTutor(session);
      },
      server);
}
