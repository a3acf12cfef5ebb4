/*
 * Tries speech openers in order and returns the first back end that opens, joining the reasons of
 * those that failed into one line.
 */
#include "speech/voices.h"

namespace voices {

std::unique_ptr<SpeechBackend> firstOf(
    const std::vector<std::pair<std::string, SpeechOpener>>& openers, std::string& why) {
  why.clear();
  for (const auto& [name, open] : openers) {
    std::string reason;
    std::unique_ptr<SpeechBackend> backend = open(reason);
    if (backend != nullptr) {
      // Success drops the reasons of earlier openers.
      why.clear();
      return backend;
    }
    // One line for standard error, whatever the library's own text holds.
    for (char& c : reason)
      if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    while (!reason.empty() && reason.back() == ' ') reason.pop_back();
    if (!why.empty()) why += "; ";
    why += name + ": " + (reason.empty() ? "can not speak" : reason);
  }
  return nullptr;
}

SpeechOpener programSpeech(const VoiceSettings& settings) {
  // The settings are copied because the opener can outlive the caller's; the inner lambdas may
  // refer to them, as they run within this call.
  return [settings](std::string& why) {
    return firstOf(
        {{"speech-dispatcher",
          [&](std::string& reason) { return openDispatcher(settings, reason); }},
         {"eSpeak NG", [&](std::string& reason) { return openEspeak(settings, reason); }}},
        why);
  };
}

}  // namespace voices
