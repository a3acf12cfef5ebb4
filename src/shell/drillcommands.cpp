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

// What the drill knows of a language: its name for the learner, the
// package that installs its word list, the list (one of Debian's plain
// lists, or a hunspell dictionary of the system's), and its shipped sample.
struct Language {
  std::string_view code, name, package, list, sample;
};
constexpr Language kLanguages[] = {
    {"en-GB", "English", "wbritish", "british-english", "vx.txt"},
    {"en", "English", "wamerican", "american-english", "vx.txt"},
    {"de", "German", "wngerman", "ngerman", "de.txt"},
    {"fr", "French", "wfrench", "french", "fr.txt"},
    {"ru", "Russian", "hunspell-ru", "", "ru.txt"},
    {"el", "Greek", "hunspell-el", "", "el.txt"},
};

// The language of a template (languageOfTemplate), as the table has it;
// a language it lacks gets its hunspell dictionary and no sample.
Language languageOf(const std::string& templ, std::string& code) {
  code = languageOfTemplate(templ);
  for (const Language& l : kLanguages)
    if (code == l.code || code.substr(0, code.find('-')) == l.code) return l;
  return {code, code, "", "", ""};
}

// The words of the template's language, whole for a plain list; `whole`
// false for a hunspell dictionary's forms, of which only some are kept.
std::vector<std::string> languageWords(const std::string& templ, const Language& language,
                                       bool& whole) {
  whole = !language.list.empty();
  if (whole) {
    std::ifstream words(std::string(kWordListDir) + std::string(language.list));
    return words ? readWordList(words, SIZE_MAX) : std::vector<std::string>{};
  }
  return layoutWords(templ, DrillWords::kListLimit);
}

std::vector<std::string> sampleLines(std::istream& text) {
  sampleStore store(text);
  store.loadSamples();
  std::vector<std::string> lines;
  for (size_t i = 0; i < store.lineCount(); ++i) lines.push_back(store.line(i));
  return lines;
}

std::vector<std::string> shippedSample(const Language& language) {
  std::ifstream text;
  if (language.sample.empty() || !openDataFile(text, std::string(language.sample))) return {};
  return sampleLines(text);
}

}  // namespace

void prepareDrill(Session& session, DrillPractice& drill) {
  std::string code;
  const Language language = languageOf(session.files().templ, code);
  bool whole = true;
  std::vector<std::string> words = languageWords(session.files().templ, language, whole);
  if (!words.empty()) {
    drill.setWordList(std::move(words));
    drill.setLanguageSample(shippedSample(language), whole);
  } else if (!code.empty()) {
    // Without the list the drill makes do with the sample's words, and
    // says so.
    const std::string package = language.package.empty()
                                    ? "hunspell-" + code.substr(0, code.find('-'))
                                    : std::string(language.package);
    drill.setNotice("No " + std::string(language.name) + " word list (" + package +
                    "): words of the sample only");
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
  // The code's words stand in for the sample's; without either the drill
  // goes on with the keys alone.
  std::istringstream codeWords;
  const bool sampleOpen = session.code == nullptr && session.openSample(sampleStream);
  if (session.code != nullptr) codeWords.str(codeDrillText(*session.code));
  session.seedPractice();

  std::istream& words = session.code != nullptr ? static_cast<std::istream&>(codeWords)
                        : sampleOpen            ? static_cast<std::istream&>(sampleStream)
                                                : static_cast<std::istream&>(noText);
  DrillPractice drill(strikes, words, DrillTarget{session.targetWpm});
  prepareDrill(session, drill);
  if (session.code != nullptr) drill.keepOwnText();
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
                       int goalMinutes, const stats::ServerOptions& server, const PaceSetting& pace,
                       const CodeText* code) {
  // The statistics of the record: read for every line, and every drill line
  // stored in them as the tutor stores its lines.
  return runInSession(
      positional,
      [&](Session& session) {
        session.keepGoal(goalMinutes);
        session.targetWpm = targetWpm;
        session.code = code;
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
  std::vector<std::string> lines = sampleLines(text);
  // A sample in another language than the layout's teaches the language's
  // own sample.
  std::string code;
  const Language language = languageOf(templ, code);
  bool whole = true;
  if (const std::vector<std::string> words = languageWords(templ, language, whole);
      !words.empty() && !inLanguage(lines, words, whole)) {
    if (std::vector<std::string> own = shippedSample(language); !own.empty())
      lines = std::move(own);
  }
  return writeStandardOutput(courseText(makeCourse(order, lines)));
}
