#include <alsa/asoundlib.h>
#include <espeak-ng/espeak_ng.h>

#include <atomic>
#include <cctype>
#include <cstring>

#include "base/sharedlibrary.h"
#include "speech/voices.h"

namespace voices {
namespace {

struct Espeak {
  decltype(&espeak_ng_InitializePath) initializePath = nullptr;
  decltype(&espeak_ng_Initialize) initialize = nullptr;
  decltype(&espeak_ng_InitializeOutput) initializeOutput = nullptr;
  decltype(&espeak_ng_ClearErrorContext) clearErrorContext = nullptr;
  decltype(&espeak_ng_GetStatusCodeMessage) statusMessage = nullptr;
  decltype(&espeak_ng_SetVoiceByName) setVoiceByName = nullptr;
  decltype(&espeak_ng_SetVoiceByProperties) setVoiceByProperties = nullptr;
  decltype(&espeak_ng_SetParameter) setParameter = nullptr;
  decltype(&espeak_ng_Synthesize) synthesize = nullptr;
  decltype(&espeak_ng_Cancel) cancel = nullptr;
  decltype(&espeak_SetSynthCallback) setSynthCallback = nullptr;
};

runtime::SharedLibrary& library() {
  static runtime::SharedLibrary lib("libespeak-ng.so.1");
  return lib;
}

bool bindAll(Espeak& e) {
  runtime::SharedLibrary& lib = library();
  return lib.bind(e.initializePath, "espeak_ng_InitializePath") &&
         lib.bind(e.initialize, "espeak_ng_Initialize") &&
         lib.bind(e.initializeOutput, "espeak_ng_InitializeOutput") &&
         lib.bind(e.clearErrorContext, "espeak_ng_ClearErrorContext") &&
         lib.bind(e.statusMessage, "espeak_ng_GetStatusCodeMessage") &&
         lib.bind(e.setVoiceByName, "espeak_ng_SetVoiceByName") &&
         lib.bind(e.setVoiceByProperties, "espeak_ng_SetVoiceByProperties") &&
         lib.bind(e.setParameter, "espeak_ng_SetParameter") &&
         lib.bind(e.synthesize, "espeak_ng_Synthesize") && lib.bind(e.cancel, "espeak_ng_Cancel") &&
         lib.bind(e.setSynthCallback, "espeak_SetSynthCallback");
}

// eSpeak NG is one per process, set up once for one output and kept to the
// end (its espeak_ng_Terminate can hang on its own threads); a back end
// after the first only chooses its voice and rate again.
std::atomic<bool> inUse{false};
enum class Output { none, device, memory } initialised = Output::none;
SampleSink* memorySink = nullptr;

int toMemory(short* samples, int count, espeak_EVENT*) {
  if (memorySink != nullptr && samples != nullptr && count > 0) (*memorySink)(samples, count);
  return 0;  // go on synthesising
}

void silentAlsa(const char*, int, const char*, int, const char*, ...) {}

// Whether there is a sound device to play on. eSpeak NG finds out only when
// it first speaks, and then writes its complaint (and ALSA's) over the
// tutor's screen; asking first keeps the screen clean and gives the reason.
// ALSA's messages stay off for the program's life, for the player's sake.
bool soundDevice(std::string& why) {
  static runtime::SharedLibrary alsa("libasound.so.2");
  decltype(&snd_lib_error_set_handler) setHandler = nullptr;
  decltype(&snd_pcm_open) open = nullptr;
  decltype(&snd_pcm_close) close = nullptr;
  decltype(&snd_strerror) message = nullptr;
  if (!alsa.bind(setHandler, "snd_lib_error_set_handler") || !alsa.bind(open, "snd_pcm_open") ||
      !alsa.bind(close, "snd_pcm_close") || !alsa.bind(message, "snd_strerror")) {
    why = "no sound device (" + alsa.error() + ")";
    return false;
  }
  setHandler(silentAlsa);
  snd_pcm_t* pcm = nullptr;
  const int failed = open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
  if (failed < 0) {
    why = std::string("no sound device (") + message(failed) + ")";
    return false;
  }
  close(pcm);
  return true;
}

std::string statusText(const Espeak& e, espeak_ng_STATUS status) {
  char text[512] = {};
  e.statusMessage(status, text, sizeof text);
  return text;
}

class EspeakSpeech : public SpeechBackend {
 public:
  EspeakSpeech(const Espeak& e, SampleSink sink) : e_(e), sink_(std::move(sink)) {
    if (sink_) memorySink = &sink_;
  }
  ~EspeakSpeech() override {
    // Synthesis to memory is over when speak() returns: nothing to cancel.
    if (!sink_) e_.cancel();
    memorySink = nullptr;
    inUse = false;
  }
  EspeakSpeech(const EspeakSpeech&) = delete;
  EspeakSpeech& operator=(const EspeakSpeech&) = delete;

  void speak(const std::string& text) override {
    e_.synthesize(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr,
                  nullptr);
  }
  void cancel() override {
    if (!sink_) e_.cancel();
  }

 private:
  Espeak e_;
  SampleSink sink_;
};

// The voice asked for by name, else one for the language (or for its main
// language: "de" for "de-AT"), else eSpeak NG's default.
void chooseVoice(const Espeak& e, const VoiceSettings& settings) {
  if (!settings.voice.empty() && e.setVoiceByName(settings.voice.c_str()) == ENS_OK) return;
  std::string language = espeakLanguage(settings.language);
  while (!language.empty()) {
    espeak_VOICE wanted{};
    wanted.languages = language.c_str();
    if (e.setVoiceByProperties(&wanted) == ENS_OK) return;
    const size_t dash = language.rfind('-');
    language = dash == std::string::npos ? std::string() : language.substr(0, dash);
  }
}

std::unique_ptr<SpeechBackend> open(const VoiceSettings& settings, SampleSink sink,
                                    std::string& why) {
  Espeak e;
  if (!library().loaded() || !bindAll(e)) {
    why = library().error();
    return nullptr;
  }
  if (!sink && !soundDevice(why)) return nullptr;
  if (inUse.exchange(true)) {
    why = "already speaking";
    return nullptr;
  }
  const Output wanted = sink ? Output::memory : Output::device;
  if (initialised == Output::none) {
    e.initializePath(nullptr);
    espeak_ng_ERROR_CONTEXT context = nullptr;
    espeak_ng_STATUS status = e.initialize(&context);
    if (context != nullptr) e.clearErrorContext(&context);
    if (status == ENS_OK)
      status = e.initializeOutput(sink ? ENOUTPUT_MODE_SYNCHRONOUS : ENOUTPUT_MODE_SPEAK_AUDIO, 0,
                                  nullptr);
    if (status != ENS_OK) {
      why = statusText(e, status);
      inUse = false;
      return nullptr;
    }
    initialised = wanted;
  } else if (initialised != wanted) {
    why = "already set up for another output";
    inUse = false;
    return nullptr;
  }
  auto speech = std::make_unique<EspeakSpeech>(e, std::move(sink));
  e.setSynthCallback(toMemory);
  chooseVoice(e, settings);
  e.setParameter(espeakRATE, espeakWordsPerMinute(settings.rate), 0);
  return speech;
}

}  // namespace

int espeakWordsPerMinute(int rate) {
  if (rate > 100) rate = 100;
  if (rate < -100) rate = -100;
  if (rate >= 0) return espeakRATE_NORMAL + (espeakRATE_MAXIMUM - espeakRATE_NORMAL) * rate / 100;
  return espeakRATE_NORMAL + (espeakRATE_NORMAL - espeakRATE_MINIMUM) * rate / 100;
}

std::string espeakLanguage(const std::string& tag) {
  std::string language;
  for (const char c : tag) {
    if (c == '_')
      language += '-';
    else
      language += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return language;
}

std::unique_ptr<SpeechBackend> openEspeak(const VoiceSettings& settings, std::string& why) {
  return open(settings, nullptr, why);
}

std::unique_ptr<SpeechBackend> openEspeakToMemory(const VoiceSettings& settings, SampleSink sink,
                                                  std::string& why) {
  if (!sink) sink = [](const int16_t*, int) {};
  return open(settings, std::move(sink), why);
}

}  // namespace voices
