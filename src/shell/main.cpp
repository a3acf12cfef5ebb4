// Morvane, a touch-typing tutor for the text terminal.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "console/console.h"
#include "console/printable.h"
#include "console/speech.h"
#include "console/terminal.h"
#include "shell/program.h"
#include "speech/voices.h"

namespace {

// The speaker that --speak and --speech-log ask for, or none; false, with a
// message on standard error, when the log can not be written.
bool startSpeech(const CommandLine& cl, std::unique_ptr<Speaker>& speaker) {
  if (!cl.speak && cl.speechLog.empty()) return true;
  std::FILE* log = nullptr;
  if (!cl.speechLog.empty()) {
    log = std::fopen(cl.speechLog.c_str(), "w");
    if (log == nullptr) {
      std::cerr << "morvane: can not write the speech log '" << printable(cl.speechLog)
                << "': " << std::strerror(errno) << "\n";
      return false;
    }
  }
  SpeechOpener open;
  if (cl.speak)
    open = voices::programSpeech({cl.voice, cl.rate, languageOfTemplate(filesOf(cl.positional).templ)});
  speaker = std::make_unique<Speaker>(std::move(open), log);
  return true;
}

// Runs one of the programs that take over the terminal, then writes its
// message once the terminal is restored, so the person can read it; so
// also why it could not speak, when it was asked to.
template <typename Run>
int onTerminal(const CommandLine& cl, Run run) {
  std::unique_ptr<Speaker> speaker;
  if (!startSpeech(cl, speaker)) return 1;
  ProgramResult result;
  try {
    TerminalOptions options;
    options.steadyBlink = cl.steadyBlink;
    auto terminal = std::make_unique<TerminalPlatform>(options);
    console::attach(*terminal);
    if (speaker) speech::attach(*speaker);
    try {
      result = run();
    } catch (...) {
      speech::detach();
      console::detach();
      throw;
    }
    speech::detach();
    console::detach();
  } catch (const std::exception& e) {
    std::cerr << "morvane: " << printable(e.what()) << "\n";
    return 1;
  }
  const std::string silent = speaker ? speaker->why() : std::string();
  speaker.reset();
  if (!result.message.empty()) std::cerr << result.message << "\n";
  if (!silent.empty()) std::cerr << "morvane: could not speak, so the tutor was silent: " << printable(silent) << "\n";
  return result.status;
}

}  // namespace

int main(int argc, char** argv) {
  const CommandLine cl = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  console::setQuiet(cl.quiet);
  console::setScreenReader(cl.screenReader);
  if (!takesConsole(cl)) return runPlain(cl);
  return onTerminal(cl, [&] { return runOnConsole(cl); });
}
