#include "shell/record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <string>
#include <vector>

namespace {

// One number in the stream's automatic base (0x hexadecimal, leading 0
// octal), with its sign, within [low, high]; false leaves the stream failed.
bool readValue(std::istream& in, long long low, long long high, long long& value) {
  long long v = 0;
  if (!(in >> std::setbase(0) >> v) || v < low || v > high) {
    in.setstate(std::ios::failbit);
    return false;
  }
  value = v;
  return true;
}

std::string directoryOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool writeAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

void readRecord(const std::string& path, int16_t& coursePosition, uint32_t& totalSeconds) {
  struct stat st {};
  // Only a plain file can hold a record; anything else (a directory, a pipe)
  // reads as no record rather than blocking or failing later.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  std::ifstream in(path);
  if (!in) return;
  long long value = 0;
  // The position is read as a 32-bit number and kept as its low 16 bits.
  if (!readValue(in, INT32_MIN, INT32_MAX, value)) return;
  coursePosition = static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF));
  if (!readValue(in, 0, UINT32_MAX, value)) return;
  totalSeconds = static_cast<uint32_t>(value);
}

bool writeRecordFile(const std::string& path, int16_t coursePosition, uint32_t totalSeconds) {
  struct stat old {};
  const bool exists = ::stat(path.c_str(), &old) == 0;
  // A record the person has made read-only, or a name that is not a plain
  // file, is left alone: writing it would have failed.
  if (exists && (!S_ISREG(old.st_mode) || ::access(path.c_str(), W_OK) != 0)) return false;

  std::string temp = directoryOf(path) + "/.morvane-record-XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return false;
  temp.assign(name.data());

  const mode_t mode = exists ? (old.st_mode & 07777) : [] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
  }();
  const std::string line = std::to_string(coursePosition) + " " + std::to_string(totalSeconds) + "\n";
  const bool written = ::fchmod(fd, mode) == 0 && writeAll(fd, line) && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || ::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  // Make the rename itself durable.
  const int dir = ::open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

hms splitSeconds(uint32_t t) {
  const uint32_t h = t / 3600;
  const uint32_t m = (t - h * 3600) / 60;
  return {h, m, t - h * 3600 - m * 60};
}
