// Reads the sound that ALSA's file plugin wrote for the terminal tests, and
// renders a phrase with eSpeak NG to memory to set it against:
//
//   audio_probe size DIR            bytes written so far, in every file
//   audio_probe heard DIR FROM      milliseconds of sound (first to last
//                                   sample that is not silent) after byte FROM
//   audio_probe render LANG TEXT    the same of eSpeak NG's own rendering
//
// The plugin writes raw 16-bit samples to DIR/sound-RATE-CHANNELS-BITS.raw
// (and, when told not to truncate, to .0001, .0002, ... beside it each time
// the device is opened again).

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "speech/voices.h"

namespace {

namespace fs = std::filesystem;

// A sample this far from zero is sound; eSpeak NG's speech peaks near full scale.
constexpr int kSilence = 400;

struct Sound {
  std::vector<int16_t> samples;  // the first channel
  int rate = 0;
};

// The files in the order they were opened, and their rate and channels.
std::vector<fs::path> soundFiles(const fs::path& dir, int& rate, int& channels) {
  std::vector<std::pair<std::string, fs::path>> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("sound-", 0) != 0) continue;
    const size_t raw = name.find(".raw");
    if (raw == std::string::npos) continue;
    // "sound-22050-1-16.raw" sorts before "sound-22050-1-16.raw.0001".
    files.emplace_back(name.substr(raw).size() == 4 ? "" : name.substr(raw), entry.path());
    int bits = 0;
    if (std::sscanf(name.c_str(), "sound-%d-%d-%d", &rate, &channels, &bits) != 3 || bits != 16) {
      std::cerr << "audio_probe: " << name << " is not 16-bit sound\n";
      std::exit(2);
    }
  }
  std::sort(files.begin(), files.end());
  std::vector<fs::path> paths;
  for (const auto& f : files) paths.push_back(f.second);
  return paths;
}

std::string allBytes(const fs::path& dir, int& rate, int& channels) {
  std::string bytes;
  for (const fs::path& p : soundFiles(dir, rate, channels)) {
    std::ifstream in(p, std::ios::binary);
    bytes.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return bytes;
}

// Milliseconds from the first to the last sample that is not silent; 0 for none.
long soundMs(const std::vector<int16_t>& samples, int rate) {
  size_t first = samples.size(), last = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    if (std::abs(int{samples[i]}) > kSilence) {
      first = std::min(first, i);
      last = i;
    }
  }
  if (first >= samples.size() || rate <= 0) return 0;
  return static_cast<long>((last - first + 1) * 1000 / static_cast<size_t>(rate));
}

int usage() {
  std::cerr << "usage: audio_probe size DIR | heard DIR FROM | render LANG TEXT\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string what = argv[1];
  int rate = 0, channels = 1;
  if (what == "size" && argc == 3) {
    std::cout << allBytes(argv[2], rate, channels).size() << "\n";
    return 0;
  }
  if (what == "heard" && argc == 4) {
    const std::string bytes = allBytes(argv[2], rate, channels);
    const size_t from = std::min(bytes.size(), static_cast<size_t>(std::stoull(argv[3])));
    const size_t frame = 2 * static_cast<size_t>(std::max(1, channels));
    std::vector<int16_t> samples;
    for (size_t at = from - from % frame; at + frame <= bytes.size(); at += frame) {
      const auto lo = static_cast<uint8_t>(bytes[at]), hi = static_cast<uint8_t>(bytes[at + 1]);
      samples.push_back(static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8))));
    }
    std::cout << soundMs(samples, rate) << "\n";
    return 0;
  }
  if (what == "render" && argc == 4) {
    std::vector<int16_t> samples;
    std::string why;
    auto espeak = voices::openEspeakToMemory(
        {"", 0, argv[2]},
        [&](const int16_t* s, int count) { samples.insert(samples.end(), s, s + count); }, why);
    if (espeak == nullptr) {
      std::cerr << "audio_probe: " << why << "\n";
      return 1;
    }
    espeak->speak(argv[3]);
    std::cout << soundMs(samples, 22050) << "\n";
    return 0;
  }
  return usage();
}
