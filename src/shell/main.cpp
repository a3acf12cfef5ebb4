// Morvane, a touch-typing tutor for the text terminal.

#include <iostream>
#include <memory>
#include <stdexcept>

#include "console/console.h"
#include "console/printable.h"
#include "console/terminal.h"
#include "shell/drillcommands.h"
#include "shell/export.h"
#include "shell/program.h"
#include "shell/statsscreen.h"

namespace {

// Runs one of the programs that take over the terminal, then writes its
// message once the terminal is restored, so the person can read it.
template <typename Run>
int onTerminal(const CommandLine& cl, Run run) {
  ProgramResult result;
  try {
    TerminalOptions options;
    options.steadyBlink = cl.steadyBlink;
    auto terminal = std::make_unique<TerminalPlatform>(options);
    console::attach(*terminal);
    try {
      result = run();
    } catch (...) {
      console::detach();
      throw;
    }
    console::detach();
  } catch (const std::exception& e) {
    std::cerr << "morvane: " << printable(e.what()) << "\n";
    return 1;
  }
  if (!result.message.empty()) std::cerr << result.message << "\n";
  return result.status;
}

}  // namespace

int main(int argc, char** argv) {
  const CommandLine cl = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  console::setQuiet(cl.quiet);
  switch (cl.action) {
    case CommandLine::Help:
      return writeStandardOutput(usageText());
    case CommandLine::Version:
      return writeStandardOutput(versionText());
    case CommandLine::Error:
      std::cerr << cl.error << "\n";
      return 2;
    case CommandLine::Export:
      return runExport(cl.exportFormat, cl.positional);
    case CommandLine::Stats:
      return onTerminal(cl, [&] { return runStatsScreen(cl.positional); });
    case CommandLine::MakeCourse:
      return runMakeCourse(cl.positional);
    case CommandLine::Drill:
      return onTerminal(cl, [&] { return runDrill(cl.positional, cl.targetWpm); });
    case CommandLine::Tutor:
      break;
  }
  return onTerminal(cl, [&] { return runTutor(cl.positional, cl.targetWpm); });
}
