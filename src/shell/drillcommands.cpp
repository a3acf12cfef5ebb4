#include "shell/drillcommands.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <string_view>

#include "base/printable.h"
#include "console/colors.h"
#include "console/console.h"
#include "console/helpers.h"
#include "keyboard/keytable.h"
#include "keyboard/learningorder.h"
#include "practice/coursemaker.h"
#include "practice/drill.h"
#include "practice/samples.h"
#include "practice/typing.h"
#include "shell/datafiles.h"
#include "shell/layoutcommands.h"
#include "shell/program.h"
#include "shell/testcommands.h"
#include "shell/tutor.h"

namespace {

constexpr std::string_view kWordListDir = "/usr/share/dict/";

// The system's word list for the language a shipped template is for, by
// the template's name (Debian's wbritish, wamerican, wngerman, wfrench);
// empty for a template of one's own.
std::string wordListFor(const std::string& templateFile) {
  struct Language {
    std::string_view templ, list;
  };
  static constexpr Language kLanguages[] = {
      {"uk", "british-english"},
      {"us", "american-english"},
      {"dvorak", "american-english"},
      {"colemak", "american-english"},
      {"colemakdh", "american-english"},
      {"workman", "american-english"},
      {"de", "ngerman"},
      {"fr", "french"},
  };
  std::string name = templateFile.substr(templateFile.find_last_of('/') + 1);
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".key") == 0)
    name.resize(name.size() - 4);
  for (const Language& l : kLanguages)
    if (name == l.templ) return std::string(kWordListDir) + std::string(l.list);
  return {};
}

}  // namespace

void prepareDrill(Session& session, DrillPractice& drill) {
  // Without the word list the drill makes do with the sample's words. A
  // layout of the system takes the hunspell dictionary of its language.
  if (std::vector<std::string> dictionary =
          layoutWords(session.files().templ, DrillWords::kListLimit);
      !dictionary.empty()) {
    drill.setWordList(std::move(dictionary));
  } else if (const std::string list = wordListFor(session.files().templ); !list.empty()) {
    std::ifstream words(list);
    if (words) drill.setWordList(readWordList(words));
  }
  drill.setGoalRow(
      [&session] { return stats::goalText(session.statistics().goal(calendarSeconds())); });
}

void practiseDrill(Session& session, const stats::StrikeReader& strikes) {
  clearScreen();
  session.loadTemplate();
  session.readRecord();
  std::ifstream sampleStream;
  std::istringstream noText;
  // Without its sample the drill goes on with the keys alone.
  const bool sampleOpen = session.openSample(sampleStream);
  session.seedPractice();

  DrillPractice drill(strikes, sampleOpen ? static_cast<std::istream&>(sampleStream) : noText,
                      DrillTarget{session.targetWpm});
  prepareDrill(session, drill);
  drill.setPace(linePaceOf(session));
  drill.loadSamples();
  try {
    const RunCredit credit(session.spentSeconds, drill);
    drill.run();
  } catch (const Interrupted&) {
    // Ctrl-C or a closed window keeps the practised seconds, as in the menu.
    session.saveRecord(session.coursePosition);
    throw;
  }
  leaveLikeExit(session, session.coursePosition);
  setBackground(color::black);
  clearScreen();
}

ProgramResult runDrill(const std::vector<std::string>& positional, unsigned targetWpm,
                       int goalMinutes, const stats::ServerOptions& server,
                       const PaceSetting& pace) {
  // The statistics of the record: read for every line, and every drill line
  // stored in them as the tutor stores its lines.
  return runInSession(
      positional,
      [&](Session& session) {
        session.keepGoal(goalMinutes);
        session.targetWpm = targetWpm;
        session.pace = pace;
        practiseDrill(session, session.statistics());
      },
      server);
}

int runMakeCourse(const std::vector<std::string>& positional) {
  const std::string templ = positional.empty() ? std::string() : positional[0];
  const std::string sample = positional.size() > 1 ? positional[1] : filesOf({}).sample;
  resetKeyTable();
  if (!loadKeyTemplate(templ).loaded) {
    std::cerr << "morvane: can not open keyboard template '" << printable(templ) << "'\n";
    return 1;
  }
  const std::string order = learningOrder();
  if (order.empty()) {
    std::cerr << "morvane: keyboard template '" << printable(templ) << "' has no keys\n";
    return 1;
  }
  std::ifstream text;
  if (!openDataFile(text, sample)) {
    std::cerr << "morvane: can not open sample text '" << printable(sample) << "'\n";
    return 1;
  }
  sampleStore store(text);
  store.loadSamples();
  std::vector<std::string> lines;
  for (size_t i = 0; i < store.lineCount(); ++i) lines.push_back(store.line(i));
  return writeStandardOutput(courseText(makeCourse(order, lines)));
}
