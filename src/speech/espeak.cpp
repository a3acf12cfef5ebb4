/*
 * Speaks text with eSpeak NG, loaded at run time, and plays the sound through ALSA. open() claims
 * the one back end allowed, sets the library up the first time, opens a Player unless a sink was
 * given, and returns an EspeakSpeech. While speak() synthesises, the library hands pieces of sound
 * to toMemory, which passes them through memorySink to that object's sink. With a player, the sink
 * only queues samples, and the player's thread writes them to the device. Destroying the back end
 * lets the next one open.
 */
#include <alsa/asoundlib.h>
#include <espeak-ng/espeak_ng.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "base/sharedlibrary.h"
#include "speech/voices.h"

namespace voices {
namespace {

// decltype takes each pointer's type from the header without linking to the library; bindAll fills
// them in.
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
  decltype(&espeak_ng_GetSampleRate) sampleRate = nullptr;
};

runtime::SharedLibrary& library() {
  static runtime::SharedLibrary lib("libespeak-ng.so.1");
  return lib;
}

// Stops at the first name that can not be bound and leaves the later pointers null, so after false
// none of them may be called.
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
         lib.bind(e.setSynthCallback, "espeak_SetSynthCallback") &&
         lib.bind(e.sampleRate, "espeak_ng_GetSampleRate");
}

// eSpeak NG is one per process, set up once and kept to the end (its
// espeak_ng_Terminate can hang on its own threads); a back end after the
// first only chooses its voice and rate again. It synthesises to memory, on
// the speaker's thread, and the tutor plays the sound itself: eSpeak NG's
// own player writes its complaints over the tutor's screen and, on a busy
// machine, loses whole messages.
std::atomic<bool> inUse{false};
// This and sampleRate are plain variables: open() touches them only while it holds inUse.
bool initialised = false;
int sampleRate = 22050;
// Borrowed from the living EspeakSpeech, null while there is none.
SampleSink* memorySink = nullptr;

// eSpeak NG also calls back without samples, to mark the end of a text; such calls are passed
// over.
int toMemory(short* samples, int count, espeak_EVENT*) {
  if (memorySink != nullptr && samples != nullptr && count > 0) (*memorySink)(samples, count);
  return 0;  // go on synthesising
}

void silentAlsa(const char*, int, const char*, int, const char*, ...) {}

struct Alsa {
  decltype(&snd_lib_error_set_handler) setHandler = nullptr;
  decltype(&snd_pcm_open) open = nullptr;
  decltype(&snd_pcm_close) close = nullptr;
  decltype(&snd_pcm_set_params) setParams = nullptr;
  decltype(&snd_pcm_writei) write = nullptr;
  decltype(&snd_pcm_recover) recover = nullptr;
  decltype(&snd_pcm_drop) drop = nullptr;
  decltype(&snd_pcm_prepare) prepare = nullptr;
  decltype(&snd_strerror) message = nullptr;
};

// Sound played on ALSA's default device by a thread of its own, in pieces
// short enough that a cut-off silences it at once.
class Player {
 public:
  static constexpr size_t kPiece = 441;  // 20 ms at 22 050 samples a second

  // The thread starts in the body, when every member it uses has been initialised.
  Player(const Alsa& a, snd_pcm_t* pcm) : a_(a), pcm_(pcm) {
    thread_ = std::thread([this] { play(); });
  }
  // The flag is set under the lock so that play() can not miss it between its check and its sleep.
  // The join comes before the close because the thread may still be writing to the device. Sound
  // still queued is not played.
  ~Player() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
    a_.close(pcm_);
  }
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // Copies the samples, so the caller's buffer is free again on return, and does not wait for the
  // device.
  void add(const int16_t* samples, int count) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      queue_.insert(queue_.end(), samples, samples + count);
    }
    wake_.notify_one();
  }
  // Only leaves word for the thread: the device is dropped in play(), so that writing and dropping
  // stay on one thread.
  void cancel() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      queue_.clear();
      dropped_ = true;
    }
    wake_.notify_one();
  }

 private:
  // Takes one piece at a time under the lock and writes it without the lock, so add() and cancel()
  // need not wait for the device. 1000 queued samples go out as 441, 441 and 118.
  void play() {
    std::vector<int16_t> piece;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      // dropped_ wakes the thread even with an empty queue, since the device may still hold sound
      // to silence.
      wake_.wait(lock, [this] { return stop_ || dropped_ || !queue_.empty(); });
      if (stop_) break;
      const bool drop = dropped_;
      dropped_ = false;
      const size_t n = std::min(queue_.size(), kPiece);
      piece.assign(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
      queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
      lock.unlock();
      // A piece taken in this same round was added after the cancel, which had emptied the queue,
      // so it is still played. A dropped stream must be prepared again before it accepts writes.
      if (drop) {
        a_.drop(pcm_);
        a_.prepare(pcm_);
      }
      const int16_t* at = piece.data();
      auto left = static_cast<snd_pcm_uframes_t>(piece.size());
      while (left > 0) {
        // The device may take fewer frames than offered, so the loop goes on with the rest. With
        // one channel a frame is one sample.
        snd_pcm_sframes_t written = a_.write(pcm_, at, left);
        // A successful recovery, as after an underrun, gives 0: nothing advances and the same
        // samples are written again.
        if (written < 0) written = a_.recover(pcm_, static_cast<int>(written), 1);
        if (written < 0) break;  // the device is gone: this piece is lost
        at += written;
        left -= static_cast<snd_pcm_uframes_t>(written);
      }
      lock.lock();
    }
  }

  Alsa a_;
  snd_pcm_t* pcm_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<int16_t> queue_;
  bool dropped_ = false;
  bool stop_ = false;
  std::thread thread_;
};

// A player on the default sound device, or null with the reason.
std::unique_ptr<Player> openPlayer(std::string& why) {
  static runtime::SharedLibrary alsa("libasound.so.2");
  Alsa a;
  if (!alsa.bind(a.setHandler, "snd_lib_error_set_handler") || !alsa.bind(a.open, "snd_pcm_open") ||
      !alsa.bind(a.close, "snd_pcm_close") || !alsa.bind(a.setParams, "snd_pcm_set_params") ||
      !alsa.bind(a.write, "snd_pcm_writei") || !alsa.bind(a.recover, "snd_pcm_recover") ||
      !alsa.bind(a.drop, "snd_pcm_drop") || !alsa.bind(a.prepare, "snd_pcm_prepare") ||
      !alsa.bind(a.message, "snd_strerror")) {
    why = "no sound device (" + alsa.error() + ")";
    return nullptr;
  }
  // ALSA's own messages would land on the tutor's screen.
  a.setHandler(silentAlsa);
  snd_pcm_t* pcm = nullptr;
  int failed = a.open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0);
  if (failed >= 0) {
    // A tenth of a second in the device: little to wait for after a key.
    failed = a.setParams(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                         static_cast<unsigned>(sampleRate), 1, 100'000);
    // Opened but not usable: closed here because no Player will own it. The error code stays in
    // failed for the message below.
    if (failed < 0) a.close(pcm);
  }
  if (failed < 0) {
    why = std::string("no sound device (") + a.message(failed) + ")";
    return nullptr;
  }
  return std::make_unique<Player>(a, pcm);
}

std::string statusText(const Espeak& e, espeak_ng_STATUS status) {
  char text[512] = {};
  e.statusMessage(status, text, sizeof text);
  return text;
}

class EspeakSpeech : public SpeechBackend {
 public:
  EspeakSpeech(const Espeak& e, SampleSink sink, std::unique_ptr<Player> player)
      : e_(e), sink_(std::move(sink)), player_(std::move(player)) {
    // A player's sink replaces the one passed in. It holds a bare pointer, valid because the
    // destructor clears memorySink before the player goes.
    if (player_ != nullptr)
      sink_ = [p = player_.get()](const int16_t* samples, int count) { p->add(samples, count); };
    // Points into this object, which therefore must not be copied or moved.
    memorySink = &sink_;
  }
  // The order matters: first no more sound can arrive, then the player's thread ends, and only
  // then may another back end claim the library.
  ~EspeakSpeech() override {
    memorySink = nullptr;
    player_.reset();
    inUse = false;
  }
  EspeakSpeech(const EspeakSpeech&) = delete;
  EspeakSpeech& operator=(const EspeakSpeech&) = delete;

  // Synthesis is over when this returns; the player may go on playing.
  void speak(const std::string& text) override {
    // The size counts the terminating zero as well.
    e_.synthesize(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr,
                  nullptr);
  }
  // Cuts what waits in the player and the device; without a player it does nothing.
  void cancel() override {
    if (player_ != nullptr) player_->cancel();
  }

 private:
  Espeak e_;
  SampleSink sink_;
  std::unique_ptr<Player> player_;
};

// The voice asked for by name, else one for the language (or for its main
// language: "de" for "de-AT"), else eSpeak NG's default.
void chooseVoice(const Espeak& e, const VoiceSettings& settings) {
  if (!settings.voice.empty() && e.setVoiceByName(settings.voice.c_str()) == ENS_OK) return;
  std::string language = espeakLanguage(settings.language);
  // Shortens the tag from the right until a voice fits: "de_AT" is tried as "de-at", then as "de",
  // and then the default stays.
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
  // Tests and claims in one step, so two callers can not both get through. Each failure from here
  // on has to give the claim back.
  if (inUse.exchange(true)) {
    why = "already speaking";
    return nullptr;
  }
  if (!initialised) {
    e.initializePath(nullptr);
    espeak_ng_ERROR_CONTEXT context = nullptr;
    espeak_ng_STATUS status = e.initialize(&context);
    if (context != nullptr) e.clearErrorContext(&context);
    // Synchronous mode makes synthesize return only when the whole text has gone through the
    // callback.
    if (status == ENS_OK) status = e.initializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 0, nullptr);
    if (status != ENS_OK) {
      why = statusText(e, status);
      inUse = false;
      return nullptr;
    }
    sampleRate = e.sampleRate();
    initialised = true;
  }
  std::unique_ptr<Player> player;
  if (!sink) {
    // Needs the library set up already, as the device is opened at its sample rate.
    player = openPlayer(why);
    if (player == nullptr) {
      inUse = false;
      return nullptr;
    }
  }
  auto speech = std::make_unique<EspeakSpeech>(e, std::move(sink), std::move(player));
  e.setSynthCallback(toMemory);
  chooseVoice(e, settings);
  e.setParameter(espeakRATE, espeakWordsPerMinute(settings.rate), 0);
  return speech;
}

}  // namespace

// Rates outside the range are clamped, and each half is scaled by itself in whole numbers, cut
// towards zero: 50 gives 175 + 275 * 50 / 100 = 312, and -50 gives 175 - 47 = 128.
int espeakWordsPerMinute(int rate) {
  if (rate > 100) rate = 100;
  if (rate < -100) rate = -100;
  if (rate >= 0) return espeakRATE_NORMAL + (espeakRATE_MAXIMUM - espeakRATE_NORMAL) * rate / 100;
  return espeakRATE_NORMAL + (espeakRATE_NORMAL - espeakRATE_MINIMUM) * rate / 100;
}

std::string espeakLanguage(const std::string& tag) {
  std::string language;
  // tolower needs the unsigned value: a negative char would be undefined behaviour.
  for (const char c : tag) {
    if (c == '_')
      language += '-';
    else
      language += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return language;
}

std::unique_ptr<SpeechBackend> openEspeak(const VoiceSettings& settings, std::string& why) {
  // The null sink is what makes open() use the sound device.
  return open(settings, nullptr, why);
}

std::unique_ptr<SpeechBackend> openEspeakToMemory(const VoiceSettings& settings, SampleSink sink,
                                                  std::string& why) {
  // An empty sink would make open() turn to the sound device, so one that discards the sound takes
  // its place.
  if (!sink) sink = [](const int16_t*, int) {};
  return open(settings, std::move(sink), why);
}

}  // namespace voices
