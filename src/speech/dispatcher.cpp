#include <libspeechd.h>

#include <cstdlib>

#include "base/sharedlibrary.h"
#include "speech/voices.h"

namespace voices {
namespace {

struct Dispatcher {
  decltype(&spd_open2) open = nullptr;
  decltype(&spd_close) close = nullptr;
  decltype(&spd_say) say = nullptr;
  decltype(&spd_cancel) cancel = nullptr;
  decltype(&spd_set_voice_rate) setRate = nullptr;
  decltype(&spd_set_synthesis_voice) setVoice = nullptr;
  decltype(&spd_set_language) setLanguage = nullptr;
};

// Loaded once; the functions stay bound for the program's life.
runtime::SharedLibrary& library() {
  static runtime::SharedLibrary lib("libspeechd.so.2");
  return lib;
}

bool bindAll(Dispatcher& d) {
  runtime::SharedLibrary& lib = library();
  return lib.bind(d.open, "spd_open2") && lib.bind(d.close, "spd_close") &&
         lib.bind(d.say, "spd_say") && lib.bind(d.cancel, "spd_cancel") &&
         lib.bind(d.setRate, "spd_set_voice_rate") &&
         lib.bind(d.setVoice, "spd_set_synthesis_voice") &&
         lib.bind(d.setLanguage, "spd_set_language");
}

class DispatcherSpeech : public SpeechBackend {
 public:
  DispatcherSpeech(const Dispatcher& d, SPDConnection* connection)
      : d_(d), connection_(connection) {}
  ~DispatcherSpeech() override {
    d_.cancel(connection_);
    d_.close(connection_);
  }
  DispatcherSpeech(const DispatcherSpeech&) = delete;
  DispatcherSpeech& operator=(const DispatcherSpeech&) = delete;

  // Text priority: messages queue behind each other, and a cancel silences
  // this program's messages only, not those of the person's screen reader.
  void speak(const std::string& text) override { d_.say(connection_, SPD_TEXT, text.c_str()); }
  void cancel() override { d_.cancel(connection_); }

 private:
  Dispatcher d_;
  SPDConnection* connection_;
};

}  // namespace

std::unique_ptr<SpeechBackend> openDispatcher(const VoiceSettings& settings, std::string& why) {
  Dispatcher d;
  if (!library().loaded() || !bindAll(d)) {
    why = library().error();
    return nullptr;
  }
  char* error = nullptr;
  SPDConnection* connection =
      d.open("morvane", "main", nullptr, SPD_MODE_SINGLE, nullptr, 1, &error);
  if (connection == nullptr) {
    why = error != nullptr ? error : "the server does not answer";
    std::free(error);
    return nullptr;
  }
  std::free(error);
  auto speech = std::make_unique<DispatcherSpeech>(d, connection);
  // A voice or a language the server lacks leaves its own choice in place.
  if (!settings.language.empty()) d.setLanguage(connection, settings.language.c_str());
  if (!settings.voice.empty()) d.setVoice(connection, settings.voice.c_str());
  d.setRate(connection, settings.rate);
  return speech;
}

}  // namespace voices
