#include "shell/record.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <string>

#include "shell/lockedfile.h"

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

void parseRecord(std::istream& in, int16_t& coursePosition, uint32_t& totalSeconds) {
  long long value = 0;
  // The position is read as a 32-bit number and kept as its low 16 bits.
  if (!readValue(in, INT32_MIN, INT32_MAX, value)) return;
  coursePosition = static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF));
  if (!readValue(in, 0, UINT32_MAX, value)) return;
  totalSeconds = static_cast<uint32_t>(value);
}

}  // namespace

void readRecord(const std::string& path, int16_t& coursePosition, uint32_t& totalSeconds) {
  struct stat st {};
  // Only a plain file can hold a record; anything else (a directory, a pipe)
  // reads as no record rather than blocking or failing later.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  std::ifstream in(path);
  if (!in) return;
  parseRecord(in, coursePosition, totalSeconds);
}

RecordSave saveRecord(const std::string& path, int16_t coursePosition, uint32_t knownTotal,
                      uint32_t spentSeconds, const RecordSaveOptions& options) {
  RecordSave result;
  result.totalSeconds = knownTotal + spentSeconds;
  const LockedRewrite rewrite = rewriteLocked(
      path,
      [&](const std::string& now) {
        // What another tutor saved since this one started counts too; a
        // record that holds no total now keeps the one read at the start.
        uint32_t stored = knownTotal;
        int16_t position = 0;
        std::istringstream content(now);
        parseRecord(content, position, stored);
        result.totalSeconds = stored + spentSeconds;
        return std::to_string(coursePosition) + " " + std::to_string(result.totalSeconds) + "\n";
      },
      options);
  result.written = rewrite.written;
  result.reason = rewrite.reason;
  return result;
}
