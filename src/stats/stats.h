#pragma once
// What practice hands on about each line a person has typed, and the one
// narrow call it hands it on by. The store behind the call (SQLite, beside
// the record file) is set by the shell; with none set, lines go nowhere.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace stats {

// A gap between two strikes longer than this is a pause, not the time a key
// takes: it counts for no key's time.
inline constexpr uint32_t kPauseMs = 2000;
// A key's figures are taken over this many of its latest strikes.
inline constexpr size_t kKeyWindow = 500;

// One key struck while typing a line.
struct KeyStrike {
  // Code points, whatever character set the tutor held the line in.
  char32_t expected = 0;  // the sample's character at that place (0 past its end)
  char32_t typed = 0;     // the key struck
  uint32_t ms = 0;        // milliseconds since the key before it in the line (0 for the first)
};

// How a line ended.
enum class LineEnd { done, escaped, skipped };

// One practised line with the figures of its score row.
struct LineRecord {
  int64_t whenUtc = 0;  // calendar seconds since the epoch, at the line's end
  std::string mode;     // "letter", "sentence", "course", "text" or "drill"
  int courseLine = 0;   // the course line practised; 0 outside the course
  uint32_t keys = 0;
  uint32_t errors = 0;
  double seconds = 0;
  uint32_t keysPerMinute = 0;
  uint32_t accuracy = 0;  // per cent
  uint32_t wordsPerMinute = 0;
  uint32_t words = 0;
  LineEnd end = LineEnd::done;
  std::vector<KeyStrike> strikes;
  // Whose line it is and where it goes, given by a run with a class server
  // as the line is stored (empty without one; className empty for none).
  std::string learner, server, className;
};

// A line at this many keys a minute or more is faster than anyone types
// (pasted, or a key held down): it is kept, and shown with a remark, but
// counts for no best and no class figure.
inline constexpr uint32_t kTooFastKpm = 1000;
inline bool tooFast(const LineRecord& line) { return line.keysPerMinute >= kTooFastKpm; }

// Where finished lines go.
class LineSink {
 public:
  virtual ~LineSink() = default;
  // Called once a line ends, never while it is typed. Must not throw.
  virtual void recordLine(const LineRecord& line) noexcept = 0;
};

// Where the strikes a person made are read back from (the store, or a
// fixture in tests).
class StrikeReader {
 public:
  virtual ~StrikeReader() = default;
  // The person's most recent strikes over all lines, oldest first, at most
  // `limit` of them.
  virtual std::vector<KeyStrike> recentStrikes(size_t limit) const = 0;
};

// The sink in use (not owned); nullptr ends it.
void setSink(LineSink* sink);
// Hands the line to the sink in use, if any.
void recordLine(const LineRecord& line) noexcept;

}  // namespace stats
