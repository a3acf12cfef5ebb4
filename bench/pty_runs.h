#pragma once
// The programs driven in pseudo-terminals side by side: the tutor through the
// whole plan and, key for key beside each of its typing keys, the echo floor
// and a peer tutor, so that whatever else loads the machine meanwhile
// loads all of them alike.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "key_plan.h"

namespace bench {

// The pause after which an answer counts as ended, and the least time given
// to each key before the next (a brisk typist: the tutor's 50 ms beep on the
// first key of a line falls well inside it).
constexpr int64_t kQuietNs = 20'000'000;
constexpr int64_t kKeyWindowNs = 100'000'000;

// When the tutor blinks, it redraws the blinking cells by itself at fixed
// moments. Keys are sent only where the whole window of their answer falls
// between two such moments, so that no blink is counted as a key's output.
struct blinkRhythm {
  int64_t periodNs = 0;  // 0: no blinking seen, keys go at any moment
  int64_t phaseNs = 0;   // a blink moment, modulo the period
  static constexpr int64_t kGuardNs = 12'000'000;

  bool known() const { return periodNs > 0; }
  int64_t offset(int64_t t) const;
  // The first moment from t on at which a key's window fits before the next blink;
  // with a parity (0 or 1), in a stretch between blinks whose count is of that
  // parity. A blinking cell looks otherwise in the two halves of its blink,
  // and so does what a key costs to show: typing keys alternate between them,
  // as a person's keys fall on both alike.
  int64_t slot(int64_t t, int parity = -1) const;
  // Whether a blink moment lies between from and to.
  bool crosses(int64_t from, int64_t to) const;
};

// Learns the rhythm from the start times of the bursts of a screen left alone.
blinkRhythm learnRhythm(const std::vector<int64_t>& starts);

struct KeyFigures {
  size_t step = 0;  // index in the plan
  uint8_t code = 0;
  std::string mode;
  bool typing = false;
  int64_t firstUs = -1;     // key written to first byte of the answer
  int64_t burstEndUs = -1;  // key written to the last byte before a pause
  int64_t lastUs = -1;      // key written to the last byte before the next key
  size_t burstBytes = 0;
  size_t bytes = 0;
  bool erases = false;  // the answer erased the whole display
  bool expectMet = true;
  bool nearBlink = false;  // the answer's window held a blink of the screen
  std::string answer;      // the bytes themselves
};

struct IdleFigures {
  double seconds = 0;
  double cpuMsPerS = -1;      // from the scheduler's nanosecond count
  double tickCpuMsPerS = -1;  // from utime + stime (clock ticks)
  double bytesPerS = 0;
};

struct RunFigures {
  std::string program;
  double firstByteMs = -1;   // start to the first byte of output
  double promptMs = -1;      // start to the start screen's prompt having arrived
  double firstBurstMs = -1;  // start to the end of the first burst of output
  double firstFrameMs = -1;  // start to the end of the burst that brought the prompt
  double blinkPeriodMs = 0;  // 0 when no blinking was seen
  std::vector<KeyFigures> keys;
  std::map<std::string, IdleFigures> idle;
  long peakKb = -1;
  bool exited = false;
  int exitStatus = -1;
  std::vector<std::string> problems;
};

// A program typed at beside the tutor: one key for each typing key of the
// plan, sent just before or just after the tutor's own (in turn).
struct PeerProgram {
  std::string name;
  std::string program;
  std::vector<std::string> args;
  std::string ready;  // on its screen once it takes keys
  // The keys it is given, one per typing key of the plan, in order (a peer
  // with a text of its own types that text); empty: the plan's own keys.
  std::string keys;
  int idleSeconds = 0;  // its idle CPU measured before the tutor starts
};

struct InterleavedFigures {
  RunFigures tutor;
  std::vector<RunFigures> peers;  // in the order the peers were given
};

InterleavedFigures runInterleaved(const std::string& program, const Fixture& fixture,
                                  const std::vector<Step>& plan,
                                  const std::vector<PeerProgram>& peers);

// gtypist's lesson file for the run (a speed test of lines long enough for
// every typing key of the plan) and the keys that type it.
struct PeerLesson {
  std::string script;
  std::string keys;
};
PeerLesson gtypistLesson(const std::vector<Step>& plan);

}  // namespace bench
