// Morvane, a touch-typing tutor for the text terminal.

#include <cstdio>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "console/console.h"
#include "console/terminal.h"
#include "shell/program.h"

int main(int argc, char** argv) {
  const commandLine cl = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (cl.action == commandLine::Help) {
    std::cout << usageText();
    return 0;
  }
  if (cl.action == commandLine::Version) {
    std::cout << versionText();
    return 0;
  }

  programResult result;
  try {
    auto terminal = std::make_unique<TerminalPlatform>();
    console::attach(*terminal);
    try {
      result = runTutor(cl.positional);
    } catch (...) {
      console::detach();
      throw;
    }
    console::detach();
  } catch (const std::exception& e) {
    std::cerr << "morvane: " << e.what() << "\n";
    return 1;
  }
  // The terminal is restored by now, so the person can read why it stopped.
  if (!result.message.empty()) std::cerr << result.message << "\n";
  return result.status;
}
