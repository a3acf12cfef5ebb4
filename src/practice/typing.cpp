#include "practice/typing.h"

#include <algorithm>
#include <string>

#include "base/charset.h"
#include "console/colors.h"
#include "console/console.h"
#include "console/helpers.h"
#include "console/speech.h"
#include "console/spoken.h"
#include "practice/score.h"
#include "practice/speaking.h"

namespace {

// The line's character at p as its unsigned code; 0 past the end, so an
// empty line lights nothing and matches no key.
int16_t codeAt(std::string_view line, size_t p) {
  return p < line.size() ? static_cast<int16_t>(static_cast<uint8_t>(line[p])) : 0;
}

// The platform clock in milliseconds, modulo 2^32 like the stopwatch's.
uint32_t clockMs() {
  const ClockReading now = clockNow();
  return static_cast<uint32_t>(now.seconds) * 1000u + now.millis;
}

}  // namespace

PracticeTiming::PracticeTiming(stopwatch& watch, double& lastSeconds, uint32_t& modeSeconds)
    : watch_(watch), lastSeconds_(lastSeconds), modeSeconds_(modeSeconds) {
  watch_.reset(0);
}

void PracticeTiming::start() {
  if (started_) return;
  started_ = true;
  signalTimingStart();
  watch_.start();
}

void PracticeTiming::stop() {
  if (stopped_) return;
  if (!started_) {
    // Only the starts given up before may have timed anything.
    if (carried_ > 0) credit(0);
    return;
  }
  stopped_ = true;
  watch_.stop();
  lastSeconds_ = watch_.elapsed() / 1000.0;
  credit(lastSeconds_);
}

void PracticeTiming::restart() {
  if (started_ && !stopped_) {
    watch_.stop();
    carried_ += watch_.elapsed() / 1000.0;
  }
  started_ = false;
  stopped_ = false;
  watch_.reset(0);
}

void PracticeTiming::credit(double seconds) {
  // The stretch adds its whole seconds, with those of the starts given up
  // before it, and the fraction of the sum is dropped.
  modeSeconds_ = static_cast<uint32_t>(modeSeconds_ + carried_ + seconds);
  carried_ = 0;
}

// Ends the line being typed when the person leaves the program in the middle
// of it: its timing (where the line owns it) is credited and what was typed
// goes to the statistics, as if the line had been left with Esc.
class TypingStep::LineEnding {
 public:
  LineEnding(TypingStep& step, std::string_view line, PracticeTiming& timing, bool lineTimed,
             const LineSource& source)
      : step_(step), line_(line), timing_(timing), lineTimed_(lineTimed), source_(source) {}
  LineEnding(const LineEnding&) = delete;
  LineEnding& operator=(const LineEnding&) = delete;

  ~LineEnding() {
    if (ended_) return;
    // Runs while the program unwinds: nothing may escape from here.
    try {
      end(stats::LineEnd::escaped);
    } catch (...) {
    }
  }

  void end(stats::LineEnd how) {
    ended_ = true;
    double seconds = 0;
    if (lineTimed_) {
      timing_.stop();
      seconds = timing_.seconds();
    } else if (!step_.strikes_.empty()) {
      step_.lineWatch_.stop();
      seconds = step_.lineWatch_.elapsed() / 1000.0;
    }
    // A line of its own is scored as it ends: said before the statistics
    // are written, so that the disk never holds up what the person hears.
    if (how == stats::LineEnd::done && lineTimed_ && !line_.empty() && timing_.started() &&
        speech::on()) {
      speech::say(scoreText(static_cast<uint32_t>(line_.size() - step_.givenCount_),
                            step_.missed(line_.size()), countWords(line_), seconds));
    }
    step_.handOver(line_, how, seconds, source_);
  }

 private:
  TypingStep& step_;
  std::string_view line_;
  PracticeTiming& timing_;
  bool lineTimed_;
  const LineSource& source_;
  bool ended_ = false;
};

TypingStep::TypingStep(keyboard* board, bipalm* palms) : board_(board), palms_(palms) {
  // Reserved once, so that no key ever waits for memory.
  strikes_.reserve(kMaxStrikes);
}

uint32_t TypingStep::missed(size_t n) const {
  uint32_t count = 0;
  for (size_t p = 0; p < n && p < marks_.size(); ++p)
    if (marks_[p] != kRight) ++count;
  return count;
}

TypingStep::Typed TypingStep::typeLine(std::string_view line, PracticeTiming& timing,
                                       bool lineTimed, TabKey tab, const LineSource& source,
                                       std::u32string_view given) {
  line = line.substr(0, std::min(line.size(), kLongestLine));
  const size_t n = line.size();
  const auto isGiven = [&given](size_t p) { return p < given.size() && given[p] != 0; };
  givenCount_ = 0;
  for (size_t p = 0; p < n; ++p)
    if (isGiven(p)) ++givenCount_;
  const bool tabRestarts = lineTimed && tab == TabKey::restarts;
  const int startX = cursorX(), startY = cursorY();
  marks_.fill(kUntyped);
  strikes_.clear();
  LineEnding ending(*this, line, timing, lineTimed, source);

  size_t p = 0;
  const auto markGiven = [&] {
    for (size_t q = 0; q < n; ++q)
      if (isGiven(q)) marks_[q] = kRight;
  };
  markGiven();
  const auto passOver = [&] {
    for (; p < n && isGiven(p); ++p) {
      setColor(color::lightGrey);
      putCodePoint(given[p]);
    }
  };
  passOver();
  int16_t key = 0;
  uint32_t keyBefore = 0;
  do {
    const int16_t expected = codeAt(line, p);
    // A screen reader would announce every lit key and finger as a change.
    if (!console::screenReader()) {
      if (palms_ != nullptr) palms_->showFinger(expected);
      if (board_ != nullptr) board_->moveLight(expected);
    }
    nextKey(key, p);
    const uint32_t now = clockMs();
    if (key >= keycode::space) {
      // A character below 32 in the line (a tab) matches no key, and past
      // the end (an empty line) nothing matches at all.
      const bool right = p < n && key == expected;
      if (right) {
        setColor(color::white);
        putChar(static_cast<uint8_t>(key));
      } else {
        markWrong(static_cast<uint8_t>(key));
        if (p < n && speech::on()) speech::say(expectedText(expected), speech::Cut::yes);
      }
      marks_[p] = right ? kRight : kWrong;
      typed_[p] = static_cast<uint8_t>(key);
      const bool first = strikes_.empty();
      if (strikes_.size() < kMaxStrikes) {
        strikes_.push_back({charset::toCodePoint(static_cast<uint8_t>(expected)),
                            charset::toCodePoint(static_cast<uint8_t>(key)),
                            first ? 0u : now - keyBefore});
      }
      timing.start();
      if (first && !lineTimed) {
        lineWatch_.reset(0);
        lineWatch_.start();
      }
      ++p;
      passOver();
    } else if (key == keycode::backspace && p > 0) {
      size_t back = p;
      while (back > 0 && isGiven(back - 1)) --back;
      // Only given positions lie behind: nothing typed to rub out.
      if (back > 0) {
        for (const size_t typedAt = back - 1; p > typedAt; --p) putText(kRubOut);
        if (speech::on()) speech::say(speech::nameOfCode(typed_[p]), speech::Cut::yes);
      }
    } else if (key == keycode::tab && tabRestarts) {
      clearLine(static_cast<int16_t>(startX), static_cast<int16_t>(startY));
      gotoXY(startX, startY);
      marks_.fill(kUntyped);
      markGiven();
      strikes_.clear();
      timing.restart();
      p = 0;
      passOver();
      sayLine(line, false);
    }
    keyBefore = now;
    // The key's answer on the line goes to the person first; the lit key and
    // the finger for the next one follow with the next wait's frame.
    if (p < n && key != keycode::esc && key != keycode::enter) showNow();
  } while (p < n && key != keycode::esc && key != keycode::enter);

  if (p >= n) {
    ending.end(stats::LineEnd::done);
  } else {
    ending.end(key == keycode::esc ? stats::LineEnd::escaped : stats::LineEnd::skipped);
  }
  return {p, key};
}

void TypingStep::nextKey(int16_t& key, size_t position) {
  for (;;) {
    const int64_t due = tick_ != nullptr ? tick_->nextTickMs() : TypingTick::kNever;
    if (due == TypingTick::kNever) {
      readKey(key);
      return;
    }
    if (readKeyUntil(key, due)) return;
    const CursorGuard keep(CursorGuard::cursorAndAttribute);
    tick_->tick(millisOf(clockNow()), position);
  }
}

void TypingStep::handOver(std::string_view line, stats::LineEnd end, double seconds,
                          const LineSource& source) {
  // A line left before its first key tells nothing about the person.
  if (strikes_.empty()) return;
  stats::LineRecord record;
  record.whenUtc = calendarSeconds();
  record.mode = std::string(source.mode);
  record.courseLine = source.courseLine;
  record.keys = static_cast<uint32_t>(line.size() - givenCount_);
  record.errors = missed(line.size());
  record.words = countWords(line);
  record.seconds = seconds;
  // An empty line overrun by a key has nothing to score.
  if (record.keys > 0 && seconds > 0) {
    const TypingScore score = scoreOf(record.keys, record.errors, record.words, seconds);
    record.keysPerMinute = score.keysPerMinute;
    record.accuracy = score.accuracy;
    record.wordsPerMinute = score.wordsPerMinute;
  }
  record.end = end;
  record.strikes = std::move(strikes_);
  // The key that ended the line is on the screen before its statistics are
  // written, which may wait for the disk.
  showNow();
  stats::recordLine(record);
  // The buffer comes back for the next line, its room kept.
  strikes_ = std::move(record.strikes);
  strikes_.clear();
}
