// Morvane, a touch-typing tutor for the text terminal.

#include <csignal>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>

#include "console/console.h"
#include "console/printable.h"
#include "shell/layoutcommands.h"
#include "shell/program.h"
#include "terminal/terminal.h"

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
  // A write past the file size limit (ulimit -f) fails with EFBIG and is
  // reported as any failed write, rather than ending the program mid-file.
  std::signal(SIGXFSZ, SIG_IGN);
  const CommandLine cl = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  console::setQuiet(cl.quiet);
  // A layout that cannot be had is refused before the terminal is taken.
  if (const std::optional<std::string> refusal = layoutRefusal(cl)) {
    std::cerr << *refusal << "\n";
    return 1;
  }
  if (!takesConsole(cl)) return runPlain(cl);
  return onTerminal(cl, [&] { return runOnConsole(cl); });
}
