#pragma once
// The pace marker: a second cursor that moves through the text at a chosen
// speed from the first key, so the person races it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "practice/typing.h"

// What the pace marker races, if anything.
struct PaceSetting {
  enum class Kind { off, best, average, last, wpm };
  Kind kind = Kind::off;
  uint32_t wpm = 0;  // for Kind::wpm
};

// The marker's cell: black on cyan.
inline constexpr uint8_t kPaceAttribute = 0x30;
// It moves at most this often.
inline constexpr int64_t kPaceStepMs = 50;

// The characters passed at `wpm` words (five characters) a minute, `ms`
// after the first key.
size_t paceCharacters(double wpm, int64_t ms);
// When the marker is next due after `nowMs`: at the time it passes the
// next character, but no sooner than kPaceStepMs after now.
int64_t nextPaceMs(double wpm, int64_t startMs, int64_t nowMs);

// The marker over a sample line shown at (x, y) in `colour`, from the
// first key of the line being typed (the timing's start) at `wpm`. Each
// move writes the cell it leaves and the cell it takes, no other.
class LinePaceMarker : public TypingTick {
 public:
  LinePaceMarker(int x, int y, std::string_view line, int colour, double wpm,
                 const PracticeTiming& timing);
  int64_t nextTickMs() override;
  void tick(int64_t nowMs, size_t position) override;

 private:
  void drawAt(size_t at, bool marked);
  int x_, y_;
  std::string line_;
  int colour_;
  double wpm_;
  const PracticeTiming& timing_;
  std::optional<int64_t> startMs_;
  std::optional<size_t> at_;
};

// The speed a line mode's marker races for a mode's name ("letter",
// "drill", ...), none while there is nothing to race.
using LinePace = std::function<std::optional<double>(std::string_view mode)>;
