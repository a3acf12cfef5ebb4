// From a key to its sound: the tutor runs with --speak in a pseudo-terminal,
// with no speech server, so that it speaks with eSpeak NG, and ALSA's file
// plugin as its sound card (a file written as the samples are played). Wrong
// keys are typed in sentence practice, each once the sound of the one before
// is over; each is timed from its write to the first sample that is not
// silent in the file. The target is a median under 100 ms.
//
//   speech_bench --program build-bench/morvane [--keys N]

#include <getopt.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "pty_child.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSilence = 400;
constexpr int64_t kMs = 1'000'000;
constexpr int64_t kTargetMedianMs = 100;
constexpr int kKeysALine = 40;

// The files the plugin wrote, in the order it opened them.
std::vector<fs::path> soundFiles(const fs::path& dir) {
  std::vector<std::pair<std::string, fs::path>> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    const size_t raw = name.find(".raw");
    if (raw == std::string::npos) continue;
    files.emplace_back(name.substr(raw).size() == 4 ? "" : name.substr(raw), entry.path());
  }
  std::sort(files.begin(), files.end());
  std::vector<fs::path> paths;
  for (const auto& f : files) paths.push_back(f.second);
  return paths;
}

uintmax_t soundSize(const fs::path& dir) {
  uintmax_t total = 0;
  std::error_code ec;
  for (const fs::path& p : soundFiles(dir)) {
    const uintmax_t size = fs::file_size(p, ec);
    if (!ec) total += size;
  }
  return total;
}

// Whether a sample past byte from is not silent.
bool soundAfter(const fs::path& dir, uintmax_t from) {
  uintmax_t at = 0;
  std::error_code ec;
  for (const fs::path& p : soundFiles(dir)) {
    const uintmax_t size = fs::file_size(p, ec);
    if (ec || at + size <= from) {
      at += ec ? 0 : size;
      continue;
    }
    std::ifstream in(p, std::ios::binary);
    uintmax_t skip = from > at ? from - at : 0;
    skip += skip % 2;
    in.seekg(static_cast<std::streamoff>(skip));
    char pair[2];
    while (in.read(pair, 2)) {
      const auto value = static_cast<int16_t>(static_cast<uint16_t>(
          static_cast<uint8_t>(pair[0]) | (static_cast<uint8_t>(pair[1]) << 8)));
      if (std::abs(int{value}) > kSilence) return true;
    }
    at += size;
  }
  return false;
}

// Sends a key and takes the tutor's output until it shows text, or fails.
void sendFor(bench::PtyChild& child, uint8_t key, const std::string& text) {
  const size_t from = child.output().size();
  child.send(key);
  const int64_t deadline = bench::nowNs() + 10'000 * kMs;
  while (child.output().find(text, from) == std::string::npos) {
    if (bench::nowNs() > deadline || child.outputClosed()) {
      std::cerr << "speech_bench: the tutor never showed \"" << text << "\"\n";
      std::exit(1);
    }
    child.pumpUntil(bench::nowNs() + 5 * kMs);
  }
}

// Until nothing has been played for quietNs (the tutor's output kept flowing).
void waitQuiet(bench::PtyChild& child, const fs::path& dir, int64_t quietNs) {
  uintmax_t size = soundSize(dir);
  int64_t since = bench::nowNs();
  while (bench::nowNs() - since < quietNs) {
    child.pumpUntil(bench::nowNs() + 2 * kMs);
    const uintmax_t now = soundSize(dir);
    if (now != size) {
      size = now;
      since = bench::nowNs();
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string program;
  int keys = 60;
  const option options[] = {{"program", required_argument, nullptr, 'p'},
                            {"keys", required_argument, nullptr, 'k'},
                            {nullptr, 0, nullptr, 0}};
  for (int c; (c = getopt_long(argc, argv, "", options, nullptr)) != -1;) {
    if (c == 'p') {
      program = optarg;
    } else if (c == 'k') {
      keys = std::max(1, std::atoi(optarg));
    } else {
      std::cerr << "usage: speech_bench --program MORVANE [--keys N]\n";
      return 2;
    }
  }
  if (program.empty()) {
    std::cerr << "usage: speech_bench --program MORVANE [--keys N]\n";
    return 2;
  }
  program = fs::absolute(program).string();

  char pattern[] = "/tmp/morvane-speech-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    std::perror("speech_bench: mkdtemp");
    return 1;
  }
  const fs::path dir = pattern;
  const fs::path sound = dir / "sound";
  fs::create_directories(sound);
  {
    std::ofstream conf(dir / "asound.conf");
    // Through a pipe that appends: every opening of the device goes on in one file.
    conf << "pcm.!default {\n  type file\n  slave.pcm { type null }\n  file \"|cat >> "
         << (sound / "sound-%r-%c-%b.raw").string() << "\"\n  format \"raw\"\n}\n";
    // One long line without the letter typed, so that every key is wrong.
    std::ofstream(dir / "sample.txt")
        << "The sun was warm and the dog ran along the road to the old mill by the river.\n";
  }
  setenv("ALSA_CONFIG_PATH", (dir / "asound.conf").c_str(), 1);
  setenv("SPEECHD_ADDRESS", ("unix_socket:" + (dir / "none.sock").string()).c_str(), 1);

  std::vector<int64_t> latencies;
  {
    bench::PtyChild child({program, {"--speak", "sample.txt"}, dir.string()});
    child.pumpUntilQuiet(200 * kMs, bench::nowNs() + 10'000 * kMs);
    sendFor(child, 'x', "The total time you spent");
    sendFor(child, 'x', "Main Menu");
    sendFor(child, '3', "Press Esc to exit or Enter");
    // eSpeak NG speaks once speech-dispatcher is found missing.
    const int64_t deadline = bench::nowNs() + 5'000 * kMs;
    while (soundSize(sound) == 0 && bench::nowNs() < deadline)
      child.pumpUntil(bench::nowNs() + 5 * kMs);
    if (soundSize(sound) == 0) {
      std::cerr << "speech_bench: nothing was heard from the tutor\n";
      return 1;
    }
    for (int k = 0; k < keys; ++k) {
      if (k > 0 && k % kKeysALine == 0) {  // a new line before this one ends
        sendFor(child, 27, "Main Menu");
        sendFor(child, '3', "Press Esc to exit or Enter");
      }
      waitQuiet(child, sound, 300 * kMs);
      const uintmax_t from = soundSize(sound);
      const int64_t sent = child.send('x');
      int64_t heard = -1;
      while (bench::nowNs() - sent < 2'000 * kMs) {
        child.takeWaiting();
        if (soundSize(sound) > from && soundAfter(sound, from)) {
          heard = bench::nowNs();
          break;
        }
      }
      if (heard < 0) {
        std::cerr << "speech_bench: no sound within 2 s of key " << k + 1 << "\n";
        return 1;
      }
      latencies.push_back(heard - sent);
    }
    sendFor(child, 27, "Main Menu");
    sendFor(child, 27, "typing this time");
    sendFor(child, 'x', "Morvane");
    int status = 0;
    child.send('x');
    if (!child.waitExit(3'000 * kMs, status)) std::cerr << "speech_bench: the tutor did not end\n";
  }
  std::error_code ec;
  fs::remove_all(dir, ec);

  std::sort(latencies.begin(), latencies.end());
  const auto at = [&](size_t percent) {
    return static_cast<double>(
               latencies[std::min(latencies.size() - 1, latencies.size() * percent / 100)]) /
           1e6;
  };
  const double median = at(50);
  std::printf(
      "speech: key to first sound (eSpeak NG, ALSA file device), %zu keys: median %.1f ms, "
      "90th percentile %.1f ms, most %.1f ms (target: median under %lld ms)\n",
      latencies.size(), median, at(90), static_cast<double>(latencies.back()) / 1e6,
      static_cast<long long>(kTargetMedianMs));
  if (median >= static_cast<double>(kTargetMedianMs)) {
    std::fprintf(stderr, "speech_bench: the median key to sound is %.1f ms, not under %lld ms\n",
                 median, static_cast<long long>(kTargetMedianMs));
    return 1;
  }
  return 0;
}
