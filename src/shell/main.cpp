// Morvane, a touch-typing tutor for the text terminal.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/printable.h"
#include "console/console.h"
#include "console/speech.h"
#include "shell/datafiles.h"
#include "shell/layoutcommands.h"
#include "shell/program.h"
#include "speech/voices.h"
#include "terminal/terminal.h"

namespace {

// The speech log of --speech-log, opened before the terminal is taken over
// so that a file that can not be written is said plainly; false then.
bool openSpeechLog(const CommandLine& cl, std::FILE*& log) {
  log = nullptr;
  if (cl.speechLog.empty()) return true;
  log = std::fopen(cl.speechLog.c_str(), "w");
  if (log != nullptr) return true;
  std::cerr << "morvane: can not write the speech log '" << printable(cl.speechLog)
            << "': " << std::strerror(errno) << "\n";
  return false;
}

// The speaker that --speak and --speech-log ask for, or none.
std::unique_ptr<Speaker> startSpeech(const CommandLine& cl, std::FILE* log) {
  if (!cl.speak && log == nullptr) return nullptr;
  const std::string language = languageOfTemplate(filesOf(cl.positional).templ);
  choosePhrases(cl.voice, language);
  std::vector<SpeechWay> ways;
  if (cl.speak) ways = voices::programSpeech({cl.voice, cl.rate, language});
  return std::make_unique<Speaker>(std::move(ways), log);
}

// Runs one of the programs that take over the terminal, then writes its
// message once the terminal is restored, so the person can read it; so
// also why it could not speak, when it was asked to.
// The warnings are written before the terminal is taken over and again once
// it is given back, where the person reads them.
template <typename Run>
int onTerminal(const CommandLine& cl, const std::vector<std::string>& warnings, Run run) {
  std::FILE* log = nullptr;
  if (!openSpeechLog(cl, log)) return 1;
  std::unique_ptr<Speaker> speaker;
  ProgramResult result;
  try {
    TerminalOptions options;
    options.steadyBlink = cl.steadyBlink;
    std::unique_ptr<TerminalPlatform> terminal;
    try {
      terminal = std::make_unique<TerminalPlatform>(options);
    } catch (...) {
      if (log != nullptr) std::fclose(log);
      throw;
    }
    console::attach(*terminal);
    // Only once the terminal is the tutor's: no server is started for a
    // program that can not run.
    speaker = startSpeech(cl, log);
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
  // Leaving waits for speech only briefly, whatever the back end does.
  std::string silent, stalled, unlogged;
  if (speaker) {
    speaker->finish();
    silent = speaker->why();
    stalled = speaker->stalled();
    unlogged = speaker->logError();
    speaker.reset();
  }
  for (const std::string& warning : warnings) std::cerr << warning << "\n";
  if (!result.message.empty()) std::cerr << result.message << "\n";
  if (!silent.empty())
    std::cerr << "morvane: could not speak, so the tutor was silent: " << printable(silent) << "\n";
  if (!stalled.empty())
    std::cerr << "morvane: speech was slow to answer: " << printable(stalled) << "\n";
  if (!unlogged.empty())
    std::cerr << "morvane: could not write the speech log '" << printable(cl.speechLog)
              << "': " << unlogged << "\n";
  return result.status;
}

}  // namespace

int main(int argc, char** argv) {
  // A write past the file size limit (ulimit -f) fails with EFBIG and is
  // reported as any failed write, rather than ending the program mid-file.
  std::signal(SIGXFSZ, SIG_IGN);
  CommandLine cl = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  console::setQuiet(cl.quiet);
  console::setScreenReader(cl.screenReader);
  // A layout that cannot be had is refused before the terminal is taken.
  if (const std::optional<std::string> refusal = layoutRefusal(cl)) {
    std::cerr << *refusal << "\n";
    return 1;
  }
  std::vector<std::string> warnings = templateWarnings(cl);
  // The code is read before the terminal is taken: a program that has
  // nothing to practise says so plainly.
  const std::optional<std::string> noCode =
      takesConsole(cl) ? loadCode(cl, warnings) : std::nullopt;
  for (const std::string& warning : warnings) std::cerr << warning << "\n";
  if (noCode) {
    std::cerr << *noCode << "\n";
    return 1;
  }
  if (!takesConsole(cl)) return runPlain(cl);
  return onTerminal(cl, warnings, [&] { return runOnConsole(cl); });
}
