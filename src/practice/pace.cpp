/*
 * Moves a marker along the sample line at a fixed speed while the person types. nextTickMs starts
 * or resets the race from the timing and says when the marker is next due; tick does nothing until
 * that start is set, then redraws the marker where the elapsed time puts it.
 */
#include "practice/pace.h"

#include <algorithm>
#include <cmath>

#include "console/console.h"
#include "console/helpers.h"

size_t paceCharacters(double wpm, int64_t ms) {
  if (wpm <= 0 || ms <= 0) return 0;
  return static_cast<size_t>(wpm * 5.0 * static_cast<double>(ms) / 60000.0);
}

// At 60 wpm, 1000 ms after a start at 0, 5 characters are passed and the sixth is due at 1200. At
// 600 wpm the next would be due at 1020, so the minimum step makes it 1050. Rounding up keeps a
// tick from coming just before its character is passed.
int64_t nextPaceMs(double wpm, int64_t startMs, int64_t nowMs) {
  if (wpm <= 0) return TypingTick::kNever;
  const double next = static_cast<double>(paceCharacters(wpm, nowMs - startMs) + 1);
  const auto due = startMs + static_cast<int64_t>(std::ceil(next * 60000.0 / (wpm * 5.0)));
  return std::max(due, nowMs + kPaceStepMs);
}

LinePaceMarker::LinePaceMarker(int x, int y, std::string_view line, int colour, double wpm,
                               const PracticeTiming& timing)
    : x_(x), y_(y), line_(line), colour_(colour), wpm_(wpm), timing_(timing) {}

int64_t LinePaceMarker::nextTickMs() {
  if (!timing_.started()) {
    // Typed again from its start (Tab): the race starts again too.
    if (startMs_ && at_) drawAt(*at_, false);
    startMs_.reset();
    at_.reset();
    return kNever;
  }
  const int64_t now = millisOf(clockNow());
  if (!startMs_) {
    // Asked first just after the line's first key.
    startMs_ = now;
    at_ = 0;
    drawAt(0, true);
  }
  if (*at_ + 1 >= line_.size()) return kNever;  // at the line's last character
  return nextPaceMs(wpm_, *startMs_, now);
}

void LinePaceMarker::tick(int64_t nowMs, size_t) {
  if (!startMs_) return;
  // Held at the last character, however long the person takes.
  const size_t at =
      std::min(paceCharacters(wpm_, nowMs - *startMs_), line_.empty() ? 0 : line_.size() - 1);
  if (at_ && at == *at_) return;
  if (at_) drawAt(*at_, false);
  at_ = at;
  drawAt(at, true);
}

void LinePaceMarker::drawAt(size_t at, bool marked) {
  if (at >= line_.size()) return;
  const CursorGuard keep(CursorGuard::cursorAndAttribute);
  gotoXY(x_ + static_cast<int>(at), y_);
  if (marked) {
    setAttribute(kPaceAttribute);
  } else {
    setColor(colour_);
  }
  putChar(static_cast<uint8_t>(line_[at]));
}
