#pragma once
// The typing step that line practice and text practice share: one line typed
// key by key against its text, with the echo of right and wrong keys, the
// rub-out, the start of timing and the hand-over of the line to the
// statistics. Each mode keeps only its own ending rules and counts.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "console/stopwatch.h"
#include "keyboard/keyboard.h"
#include "keyboard/palms.h"
#include "practice/samples.h"
#include "stats/stats.h"

// The timing of a stretch of practice: one line in the letter, sentence and
// course modes, a whole run in text practice. The watch starts with the
// start-of-timing signal on the first key; when the stretch ends, normally or
// unwound by an interrupt (Ctrl-C, a closed window), its whole seconds are
// credited to the mode, once.
class PracticeTiming {
 public:
  // Resets the watch for the stretch that begins.
  PracticeTiming(stopwatch& watch, double& lastSeconds, uint32_t& modeSeconds);
  ~PracticeTiming() { stop(); }
  PracticeTiming(const PracticeTiming&) = delete;
  PracticeTiming& operator=(const PracticeTiming&) = delete;

  // The first call gives the signal, then starts the watch, so the first
  // key's own time is not counted; later calls do nothing.
  void start();
  bool started() const { return started_; }
  // Stops the watch, keeps its seconds as the last seconds and adds their
  // whole seconds to the mode (the fraction is dropped). Only the first call
  // after start counts; a stretch never started credits nothing but what
  // restarts carried.
  void stop();
  // Gives up the start timed so far and begins the stretch again: the next
  // start times it afresh. The seconds given up are carried into the mode's
  // credit when the stretch ends, so that a line started again adds the
  // whole seconds of all its starts together; the last seconds stay those
  // of the stretch last stopped.
  void restart();
  // The stretch's seconds once stopped.
  double seconds() const { return lastSeconds_; }

 private:
  stopwatch& watch_;
  double& lastSeconds_;
  uint32_t& modeSeconds_;
  void credit(double seconds);
  double carried_ = 0;  // seconds of the starts given up, not yet credited
  bool started_ = false;
  bool stopped_ = false;
};

// Credits what a mode practised during one run to the tutor's count, at the
// run's normal end and equally when an interrupt unwinds it.
template <typename Mode>
class RunCredit {
 public:
  RunCredit(uint32_t& spent, const Mode& mode)
      : spent_(spent), mode_(mode), before_(mode.practiceSeconds()) {}
  ~RunCredit() { spent_ += mode_.practiceSeconds() - before_; }
  RunCredit(const RunCredit&) = delete;
  RunCredit& operator=(const RunCredit&) = delete;

 private:
  uint32_t& spent_;
  const Mode& mode_;
  uint32_t before_;
};

// What Tab does while a line is typed.
enum class TabKey {
  ignored,   // like every other control key (text practice)
  restarts,  // the line starts again (the line-at-a-time modes)
};

// Where the lines of a mode come from, for the statistics.
struct LineSource {
  std::string_view mode;  // "letter", "sentence", "course", "text", ...
  int courseLine = 0;     // the course line, 0 outside the course
};

// What a mode draws between keys while a line is typed (a pace marker, a
// countdown). Before each wait for a key the step asks when the next drawing
// is due; when that time comes before the key, the step calls tick and waits
// again. Only what tick changes is written to the terminal.
class TypingTick {
 public:
  static constexpr int64_t kNever = std::numeric_limits<int64_t>::max();
  virtual ~TypingTick() = default;
  // The time of the next drawing on the practice clock (millisOf(clockNow())),
  // or kNever while there is none.
  virtual int64_t nextTickMs() = 0;
  // The time has come: nowMs is the clock's reading, position the position
  // of the line being typed. The cursor and the attribute are put back
  // afterwards, so it draws where it likes.
  virtual void tick(int64_t nowMs, size_t position) = 0;
};

class TypingStep {
 public:
  // The longest line it types; a sample holds no more.
  static constexpr size_t kLongestLine = sampleStore::kMaxLength;
  // The most strikes one line hands to the statistics; a person rubbing out
  // and typing again past this still gets the line's figures, not more keys.
  static constexpr size_t kMaxStrikes = 1024;

  // What the marks say about a position of the line last typed.
  static constexpr int16_t kWrong = 0;
  static constexpr int16_t kRight = 1;
  static constexpr int16_t kUntyped = -1;

  // With a keyboard and palms, the key and the finger of each character
  // expected light up before its key is read (line practice); text practice
  // has none.
  TypingStep(keyboard* board, bipalm* palms);
  TypingStep(const TypingStep&) = delete;
  TypingStep& operator=(const TypingStep&) = delete;

  // How a typed line ended.
  struct Typed {
    size_t position;  // positions typed at the end; the line's length when done
    int16_t key;      // the key that ended it
  };

  // Types `line` (at most kLongestLine characters) from the cursor until its
  // last position is typed, Esc or Enter: a printable key is echoed in white
  // when it is the character at its position and in reverse video when not,
  // and the position advances either way; Backspace rubs the last echo out
  // and steps back; other keys do nothing. The first printable key starts
  // `timing`. With lineTimed the timing is this line's own and is stopped
  // when the line ends; otherwise it times a longer run and goes on.
  //
  // Where Tab restarts (only with lineTimed), it blanks the typing row from
  // where the line began, drops the keys struck so far and restarts the
  // timing (their seconds still count for the mode); the next printable key
  // starts the line's timing again, with its signal, as a line's first key
  // does.
  //
  // A line in which a printable key was struck is handed to the statistics
  // when it ends, also when an interrupt unwinds it; the keys struck before
  // a restart never are.
  //
  // A position p where given[p] is not 0 is typed for the person: given[p]
  // is shown there in light grey and passed over, before the first key and
  // after each, so a line's indentation puts the cursor on its first
  // character to type; Backspace passes back over it. Given positions are
  // neither keys of the line nor errors in its figures.
  Typed typeLine(std::string_view line, PracticeTiming& timing, bool lineTimed, TabKey tab,
                 const LineSource& source, std::u32string_view given = {});

  // The mode's drawing between keys for the lines typed from now on; none
  // (nullptr) by default. Not owned.
  void setTick(TypingTick* tick) { tick_ = tick; }

  // The mark of position p of the line last typed: kRight or kWrong for the
  // last key typed there, kUntyped when the line never reached it.
  int16_t mark(size_t p) const { return p < marks_.size() ? marks_[p] : kUntyped; }
  // Positions of a line of n characters not typed right (wrong or never typed).
  uint32_t missed(size_t n) const;
  // Positions of the line last typed that were given (see typeLine).
  size_t givenCount() const { return givenCount_; }

 private:
  class LineEnding;
  void handOver(std::string_view line, stats::LineEnd end, double seconds,
                const LineSource& source);
  // The next ordinary key, the tick's drawings done while it is awaited.
  void nextKey(int16_t& key, size_t position);

  keyboard* board_;
  bipalm* palms_;
  TypingTick* tick_ = nullptr;
  size_t givenCount_ = 0;
  // Room for the longest line and the one wrong key an empty line takes.
  std::array<int16_t, kLongestLine + 2> marks_{};
  // The key last typed at each position, for what Backspace rubs out.
  std::array<uint8_t, kLongestLine + 2> typed_{};
  std::vector<stats::KeyStrike> strikes_;
  // Times each line on its own where the timing is a longer run's.
  stopwatch lineWatch_;
};
