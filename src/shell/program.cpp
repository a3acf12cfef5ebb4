#include "shell/program.h"

#include <getopt.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "console/colors.h"
#include "console/console.h"
#include "console/printable.h"
#include "shell/tutor.h"

namespace {

constexpr const char* kDefaults[] = {"vx.txt", "vxcourse.txt", "uk.key", "vx.rec", "color"};

enum LongOnly { optQuiet = 256, optNoBlink, optStats, optExport, optDrill, optMakeCourse, optTargetWpm };

constexpr option kOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"quiet", no_argument, nullptr, optQuiet},
    {"no-blink", no_argument, nullptr, optNoBlink},
    {"stats", no_argument, nullptr, optStats},
    {"export", required_argument, nullptr, optExport},
    {"drill", no_argument, nullptr, optDrill},
    {"make-course", no_argument, nullptr, optMakeCourse},
    {"target-wpm", required_argument, nullptr, optTargetWpm},
    {nullptr, 0, nullptr, 0},
};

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
  opterr = 0;
  optind = 0;  // 0 also resets getopt's own state, for a second parse
  for (;;) {
    int index = 0;
    const int c = getopt_long(static_cast<int>(words.size()), argv.data(), ":hV", kOptions, &index);
    if (c == -1) break;
    switch (c) {
      case 'h': helped = true; break;
      case 'V': versioned = true; break;
      case optQuiet: cl.quiet = true; break;
      case optNoBlink: cl.steadyBlink = true; break;
      case optStats: cl.action = CommandLine::Stats; ++modes; break;
      case optDrill: cl.action = CommandLine::Drill; ++modes; break;
      case optMakeCourse: cl.action = CommandLine::MakeCourse; ++modes; break;
      case optExport:
        cl.action = CommandLine::Export;
        ++modes;
        cl.exportFormat = optarg;
        if (cl.exportFormat != "csv" && cl.exportFormat != "json")
          return failure("morvane: --export takes csv or json, not '" + printable(cl.exportFormat) + "'");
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
      case ':':
        return failure("morvane: option '" + printable(argv[static_cast<size_t>(optind) - 1]) +
                       "' needs a value");
      default:
        // An unknown short option is in optopt; a long one is the word
        // getopt_long has just passed.
        if (optopt != 0)
          return failure("morvane: unknown option '-" + printable(std::string(1, static_cast<char>(optopt))) + "'");
        return failure("morvane: unknown option '" + printable(argv[static_cast<size_t>(optind) - 1]) + "'");
    }
  }
  // getopt_long has moved the positional arguments, in their order, behind
  // the options; those after "--" are positional whatever they look like.
  for (size_t i = static_cast<size_t>(optind); i < words.size(); ++i) cl.positional.emplace_back(argv[i]);
  if (helped) {
    cl.action = CommandLine::Help;
    return cl;
  }
  if (versioned) {
    cl.action = CommandLine::Version;
    return cl;
  }
  if (modes > 1) return failure("morvane: choose one of --stats, --export, --drill and --make-course");
  if (cl.action == CommandLine::MakeCourse && cl.positional.empty())
    return failure("morvane: --make-course needs a keyboard template");
  return cl;
}

std::string usageText() {
  return
      "Usage: morvane [OPTION]... [SAMPLE [COURSE [TEMPLATE [RECORD [COLOUR]]]]]\n"
      "       morvane --stats [SAMPLE [COURSE [TEMPLATE [RECORD [COLOUR]]]]]\n"
      "       morvane --drill [--target-wpm N] [SAMPLE [COURSE [TEMPLATE [RECORD [COLOUR]]]]]\n"
      "       morvane --export csv|json [RECORD]\n"
      "       morvane --make-course TEMPLATE [SAMPLE]\n"
      "A touch-typing tutor for the text terminal.\n"
      "\n"
      "Arguments, by position (each replaces its default):\n"
      "  SAMPLE    sample text for sentence and text practice (vx.txt)\n"
      "  COURSE    course file, practised line by line (vxcourse.txt)\n"
      "  TEMPLATE  keyboard template: uk.key, us.key, de.key, fr.key, dvorak.key,\n"
      "            colemak.key, colemakdh.key, workman.key (uk.key)\n"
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
      "  --drill            practise lines made for your weakest keys\n"
      "  --target-wpm N     the drill's target speed in words (5 keys) a minute (35)\n"
      "  --export FORMAT    write the line history to standard output (csv or json)\n"
      "  --make-course      write a course for TEMPLATE to standard output\n"
      "  --quiet            no beep or bell when the timing of a line starts\n"
      "  --no-blink         show blinking things steadily\n"
      "  -h, --help         show this help and exit\n"
      "  -V, --version      show the version and exit\n"
      "  --                 end of options (for a file name starting with '-')\n";
}

std::string versionText() { return std::string("morvane ") + MORVANE_VERSION + "\n"; }

TutorFiles filesOf(const std::vector<std::string>& positional) {
  std::string values[5];
  for (size_t i = 0; i < 5; ++i) values[i] = i < positional.size() ? positional[i] : kDefaults[i];
  return {values[0], values[1], values[2], values[3], values[4]};
}

int writeStandardOutput(const std::string& text) {
  std::cout << text;
  std::cout.flush();
  if (std::cout.good() && std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  const int error = errno;
  std::cerr << "morvane: can not write to standard output"
            << (error != 0 ? std::string(": ") + std::strerror(error) : std::string()) << "\n";
  return 1;
}

namespace {

ProgramResult runTheTutor(const std::vector<std::string>& positional, unsigned targetWpm,
                          const stats::StrikeReader& strikes) {
  const TutorFiles f = filesOf(positional);
  setBackgroundFor(f.colour);
  tutor t(f.sample, f.course, f.templ, f.record);
  t.strikes = &strikes;
  t.targetWpm = targetWpm;
  try {
    t.startUp();
  } catch (const ProgramExit& e) {
    return {e.status, e.message};
  } catch (const Interrupted& e) {
    return {128 + e.signal, t.recordMessage};
  }
  // A record that could not be written at Exit was shown on the screen; the
  // reason follows on standard error. The end is still a normal one.
  return {0, t.recordMessage};
}

}  // namespace

void setBackgroundFor(const std::string& colourWord) {
  const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  std::string word;
  for (const char c : colourWord) word += lower(c);
  setBackground(word == "color" ? color::blue : color::black);
}

ProgramResult withStatistics(const std::string& record,
                             const std::function<ProgramResult(const stats::Store&)>& practise) {
  stats::Store statistics(stats::databasePathFor(record));
  ProgramResult result;
  {
    stats::SinkScope lines(statistics);
    result = practise(statistics);
  }
  const std::string warning = statistics.warning();
  if (!warning.empty()) result.message += (result.message.empty() ? "" : "\n") + warning;
  return result;
}

ProgramResult runTutor(const std::vector<std::string>& positional, unsigned targetWpm) {
  return withStatistics(filesOf(positional).record, [&](const stats::Store& statistics) {
    return runTheTutor(positional, targetWpm, statistics);
  });
}
