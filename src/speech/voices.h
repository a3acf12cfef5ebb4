#pragma once
// The speech back ends of the program: speech-dispatcher, the desktop's
// speech service, when it answers; otherwise eSpeak NG's library, its sound
// played on ALSA's default device by the tutor itself. Both libraries are loaded when the tutor
// starts to speak, so that the tutor runs, silent, on a machine without them.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/speech.h"

namespace voices {

// speech-dispatcher (its server started for the person if it does not run),
// or null with the reason.
std::unique_ptr<SpeechBackend> openDispatcher(const VoiceSettings& settings, std::string& why);
// eSpeak NG to the sound device, or null with the reason (no library, no
// sound device). speak() returns once the text is synthesised; a player
// thread plays it, and cancel() silences it at once.
std::unique_ptr<SpeechBackend> openEspeak(const VoiceSettings& settings, std::string& why);

// eSpeak NG synthesising to memory, with no sound device: every piece of
// sound goes to the sink, and speak() returns when its text is synthesised.
// One eSpeak NG at a time: the library is one per process.
using SampleSink = std::function<void(const int16_t* samples, int count)>;
std::unique_ptr<SpeechBackend> openEspeakToMemory(const VoiceSettings& settings, SampleSink sink,
                                                  std::string& why);

// What the program speaks with, in the order tried: speech-dispatcher,
// else eSpeak NG.
std::vector<SpeechWay> programSpeech(const VoiceSettings& settings);

// speech-dispatcher's rate (-100..100, 0 normal) as eSpeak NG's words a
// minute: 0 its normal 175, -100 its slowest 80, 100 its fastest 450.
int espeakWordsPerMinute(int rate);

// A language tag ("en-GB") as eSpeak NG names its voices ("en-gb").
std::string espeakLanguage(const std::string& tag);

}  // namespace voices
