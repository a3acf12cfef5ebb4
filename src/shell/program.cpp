#include "shell/program.h"

#include <cstddef>

#include "console/console.h"
#include "shell/tutor.h"

namespace {

constexpr const char* kDefaults[] = {"vx.txt", "vxcourse.txt", "uk.key", "vx.rec", "color"};

bool equalIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

commandLine parseCommandLine(const std::vector<std::string>& args) {
  commandLine cl;
  bool options = true;
  for (const auto& arg : args) {
    if (options && arg == "--") {
      options = false;
    } else if (options && (arg == "--help" || arg == "-h")) {
      cl.action = commandLine::Help;
      return cl;
    } else if (options && (arg == "--version" || arg == "-V")) {
      cl.action = commandLine::Version;
      return cl;
    } else {
      cl.positional.push_back(arg);
    }
  }
  return cl;
}

std::string usageText() {
  return
      "Usage: morvane [SAMPLE [COURSE [TEMPLATE [RECORD [COLOUR]]]]]\n"
      "A touch-typing tutor for the text terminal.\n"
      "\n"
      "Arguments, by position (each replaces its default):\n"
      "  SAMPLE    sample text for sentence and text practice (vx.txt)\n"
      "  COURSE    course file, practised line by line (vxcourse.txt)\n"
      "  TEMPLATE  keyboard template: uk.key, us.key, de.key, fr.key, dvorak.key (uk.key)\n"
      "  RECORD    record of the course position and total practice time (vx.rec)\n"
      "  COLOUR    \"color\" for a blue background, any other word for black (color)\n"
      "\n"
      "Main menu keys: 1 or C Course, 2 or L Letter Practice, 3 or S Sentence Practice,\n"
      "4 or T Text Practice, 5 or F File, 6 or H Help, 0, E or Esc Exit.\n"
      "Esc always goes back; Backspace deletes while typing.\n"
      "\n"
      "Options:\n"
      "  -h, --help     show this help and exit\n"
      "  -V, --version  show the version and exit\n"
      "  --             end of options (for a file name starting with '-')\n";
}

std::string versionText() { return std::string("morvane ") + MORVANE_VERSION + "\n"; }

programResult runTutor(const std::vector<std::string>& positional) {
  std::string values[5];
  for (size_t i = 0; i < 5; ++i) values[i] = i < positional.size() ? positional[i] : kDefaults[i];
  setBackground(equalIgnoringCase(values[4], "color") ? 1 : 0);
  tutor t(values[0], values[1], values[2], values[3]);
  try {
    t.startUp();
  } catch (const ProgramExit& e) {
    return {e.status, e.message};
  } catch (const Interrupted& e) {
    return {128 + e.signal, {}};
  }
  return {};
}
