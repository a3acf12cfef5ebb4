// Any bytes as a record file: reading it either leaves the course position
// and the total as they were or gives what a strict reading of its first two
// numbers gives; saving a run over it and reading it back gives the run's
// position and the stored total plus the run's seconds, and leaves nothing
// else in the directory.

#include <dirent.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "check.h"
#include "shell/record.h"

namespace {

std::string directory;
std::string recordPath;

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

// One number as the record holds it: blanks and line ends skipped, a sign,
// 0x for hexadecimal, a leading 0 for octal; nothing when there is no number
// or it lies outside [low, high].
std::optional<long long> strictNumber(std::string_view text, size_t& at, long long low,
                                      long long high) {
  while (at < text.size() && isSpace(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  int base = 10;
  size_t digits = 0;
  if (at + 1 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X')) {
    base = 16;
    at += 2;
  } else if (at < text.size() && text[at] == '0') {
    base = 8;
  }
  unsigned long long magnitude = 0;
  bool tooLarge = false;
  while (at < text.size() && digitValue(text[at]) < base) {
    magnitude =
        magnitude * static_cast<unsigned>(base) + static_cast<unsigned>(digitValue(text[at]));
    if (magnitude > (1ULL << 40)) tooLarge = true, magnitude = 1ULL << 40;
    ++at, ++digits;
  }
  if (digits == 0 || tooLarge) return std::nullopt;
  const long long value =
      negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
  if (value < low || value > high) return std::nullopt;
  return value;
}

void writeFile(const std::string& bytes) {
  std::ofstream out(recordPath, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile() {
  std::ifstream in(recordPath, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The names in the record's directory other than . and ..
size_t entriesBeside() {
  size_t n = 0;
  if (DIR* d = opendir(directory.c_str())) {
    while (const dirent* e = readdir(d)) {
      const std::string_view name = e->d_name;
      if (name != "." && name != "..") ++n;
    }
    closedir(d);
  }
  return n;
}

void removeDirectory() {
  std::error_code ec;
  std::filesystem::remove_all(directory, ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Every record written is flushed to disk; in memory that costs nothing.
  const char* tmp = std::getenv("TMPDIR");
  const std::string base = tmp && *tmp ? tmp : access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  std::string pattern = base + "/morvane-record-fuzz-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  directory = pattern;
  recordPath = directory + "/vx.rec";
  std::atexit(removeDirectory);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  writeFile(bytes);

  constexpr int16_t kPosition = -12345;
  constexpr uint32_t kTotal = 0xDEADBEEF;
  int16_t position = kPosition;
  uint32_t total = kTotal;
  readRecord(recordPath, position, total);

  size_t at = 0;
  const auto first = strictNumber(bytes, at, INT32_MIN, INT32_MAX);
  const auto second = first ? strictNumber(bytes, at, 0, UINT32_MAX) : std::nullopt;
  const int16_t wantPosition =
      first ? static_cast<int16_t>(static_cast<uint16_t>(*first & 0xFFFF)) : kPosition;
  const uint32_t wantTotal = second ? static_cast<uint32_t>(*second) : kTotal;
  FUZZ_CHECK(position == wantPosition && total == wantTotal,
             "read %d %u, a strict reading gives %d %u", position, total, wantPosition, wantTotal);

  // A run saved over what is there: the total stored (or the one known
  // before, when it holds none) plus the run's seconds; then read back.
  const int16_t newPosition = static_cast<int16_t>(position ^ static_cast<int16_t>(size));
  const uint32_t spent = static_cast<uint32_t>(size) * 2654435761u;
  const uint32_t newTotal = total + spent;
  const RecordSave saved = saveRecord(recordPath, newPosition, total, spent);
  FUZZ_CHECK(saved.written, "saving %d %u failed: %s", newPosition, newTotal, saved.reason.c_str());
  FUZZ_CHECK(saved.totalSeconds == newTotal, "saved a total of %u, not %u", saved.totalSeconds,
             newTotal);
  const std::string written = readFile();
  const std::string wantLine = std::to_string(newPosition) + " " + std::to_string(newTotal) + "\n";
  FUZZ_CHECK(written == wantLine, "the record holds \"%s\"", written.c_str());
  FUZZ_CHECK(entriesBeside() == 1, "%zu names beside the record", entriesBeside());
  int16_t readPosition = 0;
  uint32_t readTotal = 0;
  readRecord(recordPath, readPosition, readTotal);
  FUZZ_CHECK(readPosition == newPosition && readTotal == newTotal, "read back %d %u, wrote %d %u",
             readPosition, readTotal, newPosition, newTotal);
  return 0;
}
