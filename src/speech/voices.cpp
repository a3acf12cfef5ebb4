/*
 * Lists the ways to speak in order of preference; each copies the settings and opens its back end
 * only when called.
 */
#include "speech/voices.h"

namespace voices {

std::vector<SpeechWay> programSpeech(const VoiceSettings& settings) {
  return {
      {"speech-dispatcher", [settings](std::string& why) { return openDispatcher(settings, why); }},
      {"eSpeak NG", [settings](std::string& why) { return openEspeak(settings, why); }}};
}

}  // namespace voices
