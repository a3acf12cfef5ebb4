#include "shell/drillcommands.h"

#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "console/colors.h"
#include "console/console.h"
#include "console/helpers.h"
#include "console/printable.h"
#include "keyboard/keytable.h"
#include "keyboard/learningorder.h"
#include "practice/coursemaker.h"
#include "practice/drill.h"
#include "practice/samples.h"
#include "shell/datafiles.h"
#include "shell/demonstrate.h"
#include "shell/layoutcommands.h"
#include "shell/record.h"
#include "shell/tutor.h"

namespace {

constexpr const char* kDefaultSample = "vx.txt";

void practiseDrill(tutor& t, unsigned targetWpm, const stats::StrikeReader& strikes) {
  clearScreen();
  loadKeyTemplate(findDataFile(t.templateFile), t.templateFile);
  int16_t coursePosition = 1;
  readRecord(t.recordFile, coursePosition, t.totalSeconds);
  std::ifstream sampleStream;
  std::istringstream noText;
  const bool sampleOpen = openInput(sampleStream, findDataFile(t.sampleFile));
  if (!sampleOpen) {
    // The drill goes on with the keys alone.
    gotoXY(10, 10);
    putText("Error: " + t.sampleFile + " text can not open.");
    readKey();
  }
  seedRandom(static_cast<unsigned>(calendarSeconds() & 0xFFFF));

  DrillPractice drill(strikes, sampleOpen ? static_cast<std::istream&>(sampleStream) : noText,
                      DrillTarget{targetWpm});
  drill.loadSamples();
  const uint32_t before = drill.practiceSeconds();
  try {
    drill.run();
  } catch (const Interrupted&) {
    // Ctrl-C or a closed window keeps the practised seconds, as in the menu.
    t.spentSeconds += drill.practiceSeconds() - before;
    t.saveAfterInterrupt(coursePosition);
    throw;
  }
  t.spentSeconds += drill.practiceSeconds() - before;
  // As the menu leaves on Exit: from a cleared screen in light grey, where a
  // record that cannot be written is reported.
  setColor(color::lightGrey);
  clearScreen();
  t.leaveLikeExit(coursePosition);
  setBackground(color::black);
  clearScreen();
}

}  // namespace

ProgramResult runDrillWith(const std::vector<std::string>& positional, unsigned targetWpm,
                           const stats::StrikeReader& strikes) {
  const TutorFiles f = filesOf(positional);
  setBackgroundFor(f.colour);
  tutor t(f.sample, f.course, f.templ, f.record);
  try {
    practiseDrill(t, targetWpm, strikes);
  } catch (const ProgramExit& e) {
    return {e.status, e.message};
  } catch (const Interrupted& e) {
    return {128 + e.signal, t.recordMessage};
  }
  return {0, t.recordMessage};
}

ProgramResult runDrill(const std::vector<std::string>& positional, unsigned targetWpm) {
  // The statistics of the record: read for every line, and every drill line
  // stored in them as the tutor stores its lines.
  return withStatistics(filesOf(positional).record, [&](const stats::Store& statistics) {
    return runDrillWith(positional, targetWpm, statistics);
  });
}

int runMakeCourse(const std::vector<std::string>& positional) {
  const std::string templ = positional.empty() ? std::string() : positional[0];
  const std::string sample = positional.size() > 1 ? positional[1] : kDefaultSample;
  std::string why;
  const std::unique_ptr<std::istream> keys = openKeyTemplate(findDataFile(templ), templ, &why);
  if (!keys) {
    std::cerr << "morvane: " << why << "\n";
    return 1;
  }
  resetKeyTable();
  loadTemplate(*keys);
  const std::string order = learningOrder();
  if (order.empty()) {
    std::cerr << "morvane: keyboard template '" << printable(templ) << "' has no keys\n";
    return 1;
  }
  std::ifstream text;
  if (!openInput(text, findDataFile(sample))) {
    std::cerr << "morvane: can not open sample text '" << printable(sample) << "'\n";
    return 1;
  }
  sampleStore store(text);
  store.loadSamples();
  std::vector<std::string> lines;
  for (size_t i = 0; i < store.lineCount(); ++i) lines.push_back(store.line(i));
  return writeStandardOutput(courseText(makeCourse(order, lines)));
}
