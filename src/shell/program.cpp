#include "shell/program.h"

#include <getopt.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string_view>
#include <utility>

#include "base/printable.h"
#include "classroom/classname.h"
#include "shell/classscreen.h"
#include "shell/drillcommands.h"
#include "shell/export.h"
#include "shell/layoutcommands.h"
#include "shell/servercommands.h"
#include "shell/statsscreen.h"
#include "shell/tutor.h"
#include "stats/goal.h"

namespace {

// The commands, one line each: the long option that names it (none for the
// tutor), whether it takes a value, and its function: a body run inside the
// session on the console, or a plain output.
struct Command {
  const char* option;
  int hasValue;
  CommandLine::Action action;
  ProgramResult (*onConsole)(const CommandLine&);
  int (*plain)(const CommandLine&);
};

constexpr Command kCommands[] = {
    {nullptr, no_argument, CommandLine::Tutor,
     [](const CommandLine& cl) {
       return runTutor(cl.positional, cl.goalMinutes, cl.server, cl.targetWpm);
     },
     nullptr},
    {"stats", no_argument, CommandLine::Stats,
     [](const CommandLine& cl) { return runStatsScreen(cl.positional); }, nullptr},
    {"export", required_argument, CommandLine::Export, nullptr,
     [](const CommandLine& cl) {
       return cl.server.given() ? runServerExport(cl.exportFormat, cl.server.conninfo, cl.server.className)
                                : runExport(cl.exportFormat, cl.positional);
     }},
    {"drill", no_argument, CommandLine::Drill,
     [](const CommandLine& cl) {
       return runDrill(cl.positional, cl.targetWpm, cl.goalMinutes, cl.server);
     },
     nullptr},
    {"make-course", no_argument, CommandLine::MakeCourse, nullptr,
     [](const CommandLine& cl) { return runMakeCourse(cl.positional); }},
    {"server-setup", no_argument, CommandLine::ServerSetup, nullptr,
     [](const CommandLine& cl) { return runServerSetup(cl.server.conninfo); }},
    {"class-report", no_argument, CommandLine::ClassReport,
     [](const CommandLine& cl) { return runClassReport(cl.server.conninfo, cl.server.className); },
     nullptr},
    {"list-layouts", no_argument, CommandLine::ListLayouts, nullptr,
     [](const CommandLine&) { return runListLayouts(); }},
    {"make-template", required_argument, CommandLine::MakeTemplate, nullptr,
     [](const CommandLine& cl) { return runMakeTemplate(cl.layoutName); }},
};

// The options that are not commands; a command's option has the value
// kCommandBase + its place in kCommands.
enum LongOnly {
  optQuiet = 256,
  optNoBlink,
  optTargetWpm,
  optGoal,
  optServer,
  optClass,
  optNoWait,
  optSpeak,
  optVoice,
  optRate,
  optSpeechLog,
  optScreenReader,
  kCommandBase = 512
};

std::vector<option> longOptions() {
  std::vector<option> options = {
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},
      {"quiet", no_argument, nullptr, optQuiet},
      {"no-blink", no_argument, nullptr, optNoBlink},
      {"target-wpm", required_argument, nullptr, optTargetWpm},
      {"server", required_argument, nullptr, optServer},
      {"class", required_argument, nullptr, optClass},
      {"no-wait", no_argument, nullptr, optNoWait},
      {"goal", required_argument, nullptr, optGoal},
      {"speak", no_argument, nullptr, optSpeak},
      {"voice", required_argument, nullptr, optVoice},
      {"rate", required_argument, nullptr, optRate},
      {"speech-log", required_argument, nullptr, optSpeechLog},
      {"screen-reader", no_argument, nullptr, optScreenReader},
  };
  for (size_t i = 0; i < std::size(kCommands); ++i)
    if (kCommands[i].option != nullptr)
      options.push_back({kCommands[i].option, kCommands[i].hasValue, nullptr,
                         kCommandBase + static_cast<int>(i)});
  options.push_back({nullptr, 0, nullptr, 0});
  return options;
}

// "--stats, --export, --drill and --make-course"
std::string commandOptions() {
  std::vector<std::string> names;
  for (const Command& c : kCommands)
    if (c.option != nullptr) names.push_back(std::string("--") + c.option);
  std::string text;
  for (size_t i = 0; i < names.size(); ++i)
    text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  return text;
}

const Command& commandOf(CommandLine::Action action) {
  for (const Command& c : kCommands)
    if (c.action == action) return c;
  return kCommands[0];
}

CommandLine failure(std::string message) {
  CommandLine cl;
  cl.action = CommandLine::Error;
  cl.error = std::move(message) + "\nTry 'morvane --help' for more information.";
  return cl;
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& args) {
  // getopt_long works on argv: a copy that it may permute, program name first.
  std::vector<std::string> words;
  words.reserve(args.size() + 1);
  words.emplace_back("morvane");
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  CommandLine cl;
  bool helped = false, versioned = false;
  int modes = 0;
  const std::vector<option> options = longOptions();
  opterr = 0;
  optind = 0;  // 0 also resets getopt's own state, for a second parse
  for (;;) {
    int index = 0;
    const int c =
        getopt_long(static_cast<int>(words.size()), argv.data(), ":hV", options.data(), &index);
    if (c == -1) break;
    if (c >= kCommandBase) {
      cl.action = kCommands[static_cast<size_t>(c - kCommandBase)].action;
      ++modes;
      if (cl.action == CommandLine::Export) {
        cl.exportFormat = optarg;
        if (cl.exportFormat != "csv" && cl.exportFormat != "json")
          return failure("morvane: --export takes csv or json, not '" + printable(cl.exportFormat) +
                         "'");
      }
      if (cl.action == CommandLine::MakeTemplate) cl.layoutName = optarg;
      continue;
    }
    switch (c) {
      case 'h':
        helped = true;
        break;
      case 'V':
        versioned = true;
        break;
      case optQuiet:
        cl.quiet = true;
        break;
      case optNoBlink:
        cl.steadyBlink = true;
        break;
      case optTargetWpm: {
        errno = 0;
        char* end = nullptr;
        const long n = std::strtol(optarg, &end, 10);
        if (errno != 0 || end == optarg || *end != '\0' || n < 1 || n > 300)
          return failure("morvane: --target-wpm takes a whole number from 1 to 300, not '" +
                         printable(optarg) + "'");
        cl.targetWpm = static_cast<unsigned>(n);
        break;
      }
      case optSpeak:
        cl.speak = true;
        break;
      case optScreenReader:
        cl.screenReader = true;
        cl.steadyBlink = true;
        break;
      case optVoice:
        cl.voice = optarg;
        if (cl.voice.empty()) return failure("morvane: --voice needs the name of a voice");
        break;
      case optSpeechLog:
        cl.speechLog = optarg;
        if (cl.speechLog.empty()) return failure("morvane: --speech-log needs a file name");
        break;
      case optRate: {
        errno = 0;
        char* end = nullptr;
        const long n = std::strtol(optarg, &end, 10);
        if (errno != 0 || end == optarg || *end != '\0' || n < -100 || n > 100)
          return failure("morvane: --rate takes a whole number from -100 to 100, not '" +
                         printable(optarg) + "'");
        cl.rate = static_cast<int>(n);
        break;
      }
      case optServer:
        cl.server.conninfo = optarg;
        break;
      case optClass: {
        const std::string name = optarg;
        const std::string fault = stats::classNameFault(name);
        if (!fault.empty())
          return failure("morvane: --class takes a name of 1 to " +
                         std::to_string(stats::kClassNameLimit) +
                         " characters, no control, direction or zero-width characters and no "
                         "blank at either end; '" +
                         printable(name) + "' " + fault);
        cl.server.className = name;
        break;
      }
      case optNoWait:
        cl.server.noWait = true;
        break;
      case optGoal: {
        errno = 0;
        char* end = nullptr;
        const long n = std::strtol(optarg, &end, 10);
        if (errno != 0 || end == optarg || *end != '\0' || n < stats::kLeastGoalMinutes ||
            n > stats::kMostGoalMinutes)
          return failure("morvane: --goal takes a whole number of minutes from " +
                         std::to_string(stats::kLeastGoalMinutes) + " to " +
                         std::to_string(stats::kMostGoalMinutes) + ", not '" + printable(optarg) +
                         "'");
        cl.goalMinutes = static_cast<int>(n);
        break;
      }
      case ':':
        return failure("morvane: option '" + printable(argv[static_cast<size_t>(optind) - 1]) +
                       "' needs a value");
      default:
        // An unknown short option is in optopt; a long one is the word
        // getopt_long has just passed.
        if (optopt != 0)
          return failure("morvane: unknown option '-" +
                         printable(std::string(1, static_cast<char>(optopt))) + "'");
        return failure("morvane: unknown option '" +
                       printable(argv[static_cast<size_t>(optind) - 1]) + "'");
    }
  }
  // getopt_long has moved the positional arguments, in their order, behind
  // the options; those after "--" are positional whatever they look like.
  for (size_t i = static_cast<size_t>(optind); i < words.size(); ++i)
    cl.positional.emplace_back(argv[i]);
  if (helped) {
    cl.action = CommandLine::Help;
    return cl;
  }
  if (versioned) {
    cl.action = CommandLine::Version;
    return cl;
  }
  if (modes > 1) return failure("morvane: choose one of " + commandOptions());
  // The goal is stored by a command that practises.
  if (cl.goalMinutes != 0 && cl.action != CommandLine::Tutor && cl.action != CommandLine::Drill)
    return failure("morvane: --goal goes with the tutor or --drill");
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
  const bool serverCommand =
      cl.action == CommandLine::ServerSetup || cl.action == CommandLine::ClassReport;
  if (serverCommand && !cl.server.given())
    return failure(std::string("morvane: --") + commandOf(cl.action).option +
                   " needs --server CONNINFO (or MORVANE_SERVER)");
  if (!cl.server.className.empty() && !cl.server.given())
    return failure("morvane: --class needs --server CONNINFO (or MORVANE_SERVER)");
  if (cl.action == CommandLine::Export && cl.server.given() && !cl.positional.empty())
    return failure("morvane: --export with --server reads the server, not a record");
  if (cl.action == CommandLine::MakeCourse && cl.positional.empty())
    return failure("morvane: --make-course needs a keyboard template");
  return cl;
}

std::string usageText() {
  return std::string(
             "Usage: morvane [OPTION]... [SAMPLE [COURSE [TEMPLATE [RECORD [COLOUR]]]]]\n"
             "       morvane --stats [SAMPLE [COURSE [TEMPLATE [RECORD [COLOUR]]]]]\n"
             "       morvane --drill [--target-wpm N] [--goal MINUTES] [SAMPLE [COURSE [TEMPLATE "
             "[RECORD [COLOUR]]]]]\n"
             "       morvane --export csv|json [RECORD]\n"
             "       morvane --make-course TEMPLATE [SAMPLE]\n"
             "       morvane --server-setup --server CONNINFO\n"
             "       morvane --class-report --server CONNINFO [--class NAME]\n"
             "       morvane --export csv|json --server CONNINFO [--class NAME]\n"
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
             "D the drill, R the results (the statistics screen).\n"
             "Esc always goes back; Backspace deletes while typing; Tab starts the line\n"
             "again (not in Text Practice).\n"
             "\n"
             "Options:\n"
             "  --stats            show the statistics screen: weak keys and progress\n"
             "  --drill            practise lines made for your weakest keys\n") +
         "  --target-wpm N     the drill's target speed in words (5 keys) a minute (" +
         std::to_string(DrillTarget::kDefaultWpm) + ")\n" +
         "  --goal MINUTES     practice minutes a day to aim at, kept until set again (" +
         std::to_string(stats::kDefaultGoalMinutes) + ")\n" +
         "  --export FORMAT    write the line history to standard output (csv or json)\n"
         "  --make-course      write a course for TEMPLATE to standard output\n"
         "  --server CONNINFO  also send every line to a class server (a libpq connection\n"
         "                     string or URI; MORVANE_SERVER when not given)\n"
         "  --class NAME       the class the lines sent belong to\n"
         "  --no-wait          at the end, leave the lines not yet sent for the next run\n"
         "  --server-setup     create or upgrade the class server's schema and roles\n"
         "  --class-report     show the teacher's report of the class server\n"
         "  --list-layouts     list the system's keyboard layouts and variants\n"
         "  --make-template LAYOUT  write the template of a layout to standard output\n"
         "  --quiet            no beep or bell when the timing of a line starts\n"
         "  --no-blink         show blinking things steadily\n"
         "  --speak            speak the screens, the lines to type, mistakes and scores\n"
         "  --voice NAME       the voice to speak with (speech-dispatcher's or eSpeak NG's)\n"
         "  --rate N           how fast to speak, from -100 to 100 (0)\n"
         "  --speech-log FILE  also write every spoken message to FILE\n"
         "  --screen-reader    keep the screen easy for your own screen reader\n"
         "  -h, --help         show this help and exit\n"
         "  -V, --version      show the version and exit\n"
         "  --                 end of options (for a file name starting with '-')\n";
}

std::string languageOfTemplate(const std::string& templ) {
  // The shipped layouts; the alternative layouts are for English.
  static constexpr std::pair<std::string_view, std::string_view> kLanguages[] = {
      {"uk", "en-GB"},     {"us", "en-US"},      {"de", "de"},           {"fr", "fr"},
      {"dvorak", "en-US"}, {"colemak", "en-US"}, {"colemakdh", "en-US"}, {"workman", "en-US"},
  };
  // A layout of the system, "xkb:de(neo)": most layouts are named by their
  // country, which is their language's code for most of them.
  if (templ.rfind("xkb:", 0) == 0) {
    const std::string layout = templ.substr(
        4, templ.find('(') == std::string::npos ? std::string::npos : templ.find('(') - 4);
    static constexpr std::pair<std::string_view, std::string_view> kCountries[] = {
        {"us", "en-US"}, {"gb", "en-GB"}, {"gr", "el"}, {"ua", "uk"}, {"se", "sv"}, {"dk", "da"}};
    for (const auto& [country, language] : kCountries)
      if (layout == country) return std::string(language);
    return layout.size() == 2 ? layout : std::string();
  }
  std::string name = templ.substr(templ.find_last_of('/') + 1);
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".key") == 0)
    name.resize(name.size() - 4);
  for (const auto& [layout, language] : kLanguages)
    if (name == layout) return std::string(language);
  return {};
}

std::string versionText() { return std::string("morvane ") + MORVANE_VERSION + "\n"; }

int writeStandardOutput(const std::string& text) {
  std::cout << text;
  std::cout.flush();
  if (std::cout.good() && std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  const int error = errno;
  std::cerr << "morvane: can not write to standard output"
            << (error != 0 ? std::string(": ") + std::strerror(error) : std::string()) << "\n";
  return 1;
}

bool takesConsole(const CommandLine& cl) {
  return (cl.action != CommandLine::Help && cl.action != CommandLine::Version &&
          cl.action != CommandLine::Error) &&
         commandOf(cl.action).onConsole != nullptr;
}

int runPlain(const CommandLine& cl) {
  switch (cl.action) {
    case CommandLine::Help:
      return writeStandardOutput(usageText());
    case CommandLine::Version:
      return writeStandardOutput(versionText());
    case CommandLine::Error:
      std::cerr << cl.error << "\n";
      return 2;
    default:
      return commandOf(cl.action).plain(cl);
  }
}

ProgramResult runOnConsole(const CommandLine& cl) { return commandOf(cl.action).onConsole(cl); }

ProgramResult runTutor(const std::vector<std::string>& positional, int goalMinutes,
                       const stats::ServerOptions& server, unsigned targetWpm) {
  return runInSession(
      positional,
      [goalMinutes, targetWpm](Session& session) {
        session.keepGoal(goalMinutes);
        session.targetWpm = targetWpm;
        practiseTutor(session);
      },
      server);
}
