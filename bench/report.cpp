/*
 * Turns the raw figures of a benchmark run into statistics for groups of keys, a verdict against
 * each limit and a list of doubts, then renders them as a table, as JSON or as a listing of the
 * answers. The judging step has to come before the table: it fills the groups, targets and
 * problems of the report, and the table picks groups by fixed position. A negative figure stands
 * for "not measured" throughout; it fails its target and prints as a dash, while the JSON keeps
 * the number. Differences are the exception, since they can be negative in earnest, so there the
 * note tells the two cases apart.
 */
#include "report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <sstream>

namespace bench {

namespace {

// These numbers decide pass or fail, but the limits shown to the reader are separate strings in
// judge ("<= 30", "< 1000" and so on). A limit changed here has to be changed there too.
constexpr double kFirstByteOverFloorUs = 30;
constexpr double kFirstByteP99Us = 1000;
constexpr double kBytesPerCell = 8;
constexpr double kIdleMenuMsPerS = 1;
constexpr double kIdleBlinkMsPerS = 5;
constexpr double kPeakKb = 8 * 1024;
constexpr double kStartupMs = 20;
constexpr double kLayoutMs = 50;
// 2000 cells. isFullRedraw uses the whole number as a byte count and half of it as a cell count.
constexpr size_t kScreenCells = 80 * 25;

// The number of modes fixes where the later groups land in Report::groups: four modes take 0 to 3,
// so all typing is 4, menus 5, the echo floor 6 and gtypist 7. judge and printTable use those
// positions, so a mode added or removed here shifts them all.
const char* const kModes[] = {"sentence", "letter", "text", "course"};

}  // namespace

// Takes its own copy of the values because it sorts them. With no values only n is set and the
// other fields keep their defaults.
Summary summarize(std::vector<double> v) {
  Summary s;
  s.n = v.size();
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  // Nearest rank: the result is a value that was really measured, never one interpolated between
  // two. With 10 values the median is rank ceil(5) = 5, so v[4], the lower of the middle pair; the
  // 99th percentile is rank ceil(9.9) = 10, so v[9], the same as the maximum. The clamp keeps the
  // rank within 1 to n before the step to a zero-based index.
  auto rank = [&v](double p) {
    const auto i = static_cast<size_t>(std::ceil(p * static_cast<double>(v.size())));
    return v[std::clamp<size_t>(i, 1, v.size()) - 1];
  };
  s.median = rank(0.5);
  s.p99 = rank(0.99);
  s.max = v.back();
  double sum = 0;
  for (double x : v) sum += x;
  s.mean = sum / static_cast<double>(v.size());
  return s;
}

// One sign is enough: the display was erased, at least 2000 bytes came, or at least 1000 cells
// changed. The byte test still works for programs whose changed cells are unknown and passed as 0.
bool isFullRedraw(const KeyFigures& k, long cells) {
  return k.erases || k.bytes >= kScreenCells || cells >= static_cast<long>(kScreenCells / 2);
}

// Gathers the keys whose typing flag matches and, unless mode is empty, whose mode matches too.
// cells and lean run parallel to the whole of keys, not to the selected ones, so they are read
// with the same index i; for programs without a screen model they are empty.
KeyGroup groupKeys(const std::string& name, const std::vector<KeyFigures>& keys,
                   const std::vector<long>& cells, const std::vector<long>& lean, bool typing,
                   const std::string& mode) {
  KeyGroup g;
  g.name = name;
  std::vector<double> first, end;
  double bytes = 0, changed = 0, leanBytes = 0;
  bool haveCells = !cells.empty();
  for (size_t i = 0; i < keys.size(); ++i) {
    const KeyFigures& k = keys[i];
    if (k.typing != typing || (!mode.empty() && k.mode != mode)) continue;
    ++g.keys;
    // A key that got no answer has no latency to add, and its -1 would pull the median down. It
    // still counts in g.keys, so the summaries hold g.keys - g.silent values while the averages
    // per key divide by g.keys.
    if (k.firstUs < 0) {
      ++g.silent;
    } else {
      first.push_back(static_cast<double>(k.firstUs));
      end.push_back(static_cast<double>(k.burstEndUs));
    }
    // All bytes of the answer count here, not just those of the first burst, so output that trails
    // after a pause is charged to its key as well.
    bytes += static_cast<double>(k.bytes);
    // Keys are counted in plan order in both runs: the i-th key here is the
    // i-th key that the scripted tutor read.
    const long c = haveCells && i < cells.size() ? cells[i] : 0;
    changed += static_cast<double>(c);
    if (i < lean.size()) leanBytes += static_cast<double>(lean[i]);
    if (isFullRedraw(k, haveCells ? c : 0)) ++g.fullRedraws;
    if (k.nearBlink) ++g.nearBlink;
  }
  g.firstUs = summarize(first);
  g.burstEndUs = summarize(end);
  // A group without keys skips the divisions and keeps the default averages.
  if (g.keys > 0) {
    g.bytesPerKey = bytes / static_cast<double>(g.keys);
    if (haveCells) {
      g.cellsPerKey = changed / static_cast<double>(g.keys);
      // A ratio of sums, not a mean of ratios, so bytes sent for keys that change no cell still
      // weigh in. Two keys with 30 bytes for 5 cells and 10 bytes for none give 40 / 5 = 8 bytes
      // per cell, and 20 bytes per key. The test for changed cells avoids a division by zero.
      if (changed > 0) g.bytesPerCell = bytes / changed;
      if (changed > 0 && !lean.empty()) g.leanBytesPerCell = leanBytes / changed;
    }
  }
  return g;
}

namespace {

// The caller works out pass without regard to missing figures, and -1 meets any "at most" limit.
// Requiring value >= 0 here is what keeps an unmeasured figure from passing.
Target target(const std::string& name, double value, const std::string& unit,
              const std::string& limit, bool pass, const std::string& note = {}) {
  Target t{name, value, unit, limit, value >= 0 && pass, note};
  if (value < 0) t.note = "not measured" + (note.empty() ? "" : ": " + note);
  return t;
}

// A difference of two figures, measured only when both are: the tutor may
// well be quicker than a peer.
Target differenceTarget(const std::string& name, double a, double b, const std::string& unit,
                        const std::string& limit, double most) {
  // The sign of the result cannot show whether it was measured: 40 us against a floor of 45 gives
  // -5, which is real and passes. So both inputs are tested, and a missing one gives -1 with a
  // note, by which printTable knows to print a dash instead of a signed number.
  const bool measured = a >= 0 && b >= 0;
  return {.name = name,
          .value = measured ? a - b : -1,
          .unit = unit,
          .limit = limit,
          .pass = measured && a - b <= most,
          .note = measured ? "" : "not measured",
          .difference = true};
}

// Returns -1 if the run has no idle period of that name. Otherwise the scheduler's figure is
// preferred, and note is written only when the clock ticks have to stand in for it.
double idleOf(const RunFigures& r, const std::string& name, std::string& note) {
  const auto it = r.idle.find(name);
  if (it == r.idle.end()) return -1;
  if (it->second.cpuMsPerS >= 0) return it->second.cpuMsPerS;
  // At 10 ms a tick, one tick more or less over a 2 second wait moves the figure by 5 ms/s, so the
  // reader is told where it came from.
  note = "from clock ticks (10 ms each): no scheduler figures";
  return it->second.tickCpuMsPerS;
}

}  // namespace

// Derives groups, targets and problems from the measured parts of the report. Each list is cleared
// first, so judging the same report again gives the same lists instead of longer ones.
void judge(Report& r) {
  const std::vector<long>& cells = r.changes.cells;
  const std::vector<long>& lean = r.changes.leanBytes;
  r.groups.clear();
  for (const char* mode : kModes) {
    r.groups.push_back(
        groupKeys(std::string("typing, ") + mode, r.tutor.keys, cells, lean, true, mode));
  }
  r.groups.push_back(groupKeys("typing, all modes", r.tutor.keys, cells, lean, true, {}));
  r.groups.push_back(groupKeys("menus and new screens", r.tutor.keys, cells, lean, false, {}));
  // The peers have no screen model, so empty vectors go in: their figures per cell keep the
  // defaults, and a full redraw shows only by an erase or by the byte count.
  r.groups.push_back(groupKeys("echo floor", r.floor.keys, {}, {}, true, {}));
  r.groups.push_back(groupKeys("gtypist", r.peer.keys, {}, {}, true, {}));
  // References into the vector, which hold only because nothing is added to r.groups after this
  // point. The positions follow from the order of the pushes above.
  const KeyGroup& typing = r.groups[4];
  const KeyGroup& floor = r.groups[6];
  const KeyGroup& peer = r.groups[7];

  r.targets.clear();
  r.targets.push_back(differenceTarget("keystroke to first byte: median over the floor",
                                       typing.firstUs.median, floor.firstUs.median, "us", "<= 30",
                                       kFirstByteOverFloorUs));
  // A peer median of 0 is treated as not measured, since it cannot be divided by. A tutor at 45 us
  // against 60 us gives 0.75 and passes.
  const double overPeer = typing.firstUs.median >= 0 && peer.firstUs.median > 0
                              ? typing.firstUs.median / peer.firstUs.median
                              : -1;
  r.targets.push_back(target("keystroke to first byte: median against gtypist's", overPeer, "x",
                             "<= 1", overPeer <= 1, r.peer.program.empty() ? "no gtypist" : ""));
  r.targets.push_back(target("keystroke to first byte: 99th percentile", typing.firstUs.p99, "us",
                             "< 1000", typing.firstUs.p99 < kFirstByteP99Us));
  r.targets.push_back(target("output per changed cell while typing", typing.bytesPerCell, "bytes",
                             "<= 8", typing.bytesPerCell <= kBytesPerCell));
  // Without typing keys the count of redraws would be 0 and meet the limit; -1 marks the target as
  // not measured instead.
  r.targets.push_back(target("full-screen redraws while typing",
                             typing.keys > 0 ? static_cast<double>(typing.fullRedraws) : -1, "keys",
                             "0", typing.fullRedraws == 0));
  // Filled in by the calls of idleOf, which therefore have to run before the targets that quote
  // the notes are built.
  std::string menuNote, blinkNote;
  const double menu = idleOf(r.tutor, "menu", menuNote);
  const double blink = idleOf(r.tutor, "blink", blinkNote);
  r.targets.push_back(
      target("idle CPU at the menu", menu, "ms/s", "<= 1", menu <= kIdleMenuMsPerS, menuNote));
  r.targets.push_back(target("idle CPU with a blinking finger", blink, "ms/s", "<= 5",
                             blink <= kIdleBlinkMsPerS, blinkNote));
  const double peak = static_cast<double>(r.tutor.peakKb);
  r.targets.push_back(
      target("peak resident memory, 1600 lines in 3 modes", peak, "kB", "< 8192", peak < kPeakKb));
  r.targets.push_back(target("start-up to the first frame", r.tutor.firstFrameMs, "ms", "< 20",
                             r.tutor.firstFrameMs < kStartupMs));
  // This target exists only if the layout benchmark ran without an error. If it failed, the list
  // has no such row and the error appears among the problems below. The time is given per
  // operation in nanoseconds, so 4,000,000 becomes 4 ms.
  for (const auto& m : r.micro)
    if (m.name == kLayoutBenchmark && m.error.empty())
      r.targets.push_back(target("keymap compiled and its template made", m.nsPerOp / 1e6, "ms",
                                 "< 50", m.nsPerOp / 1e6 < kLayoutMs));

  // Failed targets are not repeated here: the problems are reasons to doubt the measurements
  // themselves, each prefixed with the program it came from.
  r.problems.clear();
  for (const auto& p : r.tutor.problems) r.problems.push_back("tutor in the terminal: " + p);
  for (const auto& p : r.floor.problems) r.problems.push_back("echo floor: " + p);
  for (const auto& p : r.peer.problems) r.problems.push_back("gtypist: " + p);
  // The programs share one CPU: what else runs there shows in the floor's
  // tail first, and then the tutor's tail tells nothing of the tutor.
  if (floor.firstUs.p99 >= kFirstByteP99Us) {
    r.problems.push_back("echo floor: its own 99th percentile is " +
                         std::to_string(std::lround(floor.firstUs.p99)) +
                         " us, so the CPU the programs ran on was too busy for the tail to tell");
  }
  if (!r.changes.finished) r.problems.push_back("scripted tutor: " + r.changes.problem);
  for (size_t i = 0; i < r.changes.expectMet.size(); ++i) {
    if (!r.changes.expectMet[i]) {
      r.problems.push_back("scripted tutor: key " + std::to_string(i) +
                           " did not lead to the screen planned");
    }
  }
  // The status means something only for a tutor that ended. One that did not has already left its
  // own entry in r.tutor.problems.
  if (r.tutor.exited && r.tutor.exitStatus != 0) {
    r.problems.push_back("the tutor ended with status " + std::to_string(r.tutor.exitStatus));
  }
  for (const auto& m : r.micro) {
    if (!m.error.empty()) r.problems.push_back("micro-benchmark \"" + m.name + "\": " + m.error);
  }
}

namespace {

// A negative value becomes a dash, which suits figures where -1 means not measured. Differences go
// through signedFixed instead.
std::string fixed(double v, int decimals) {
  if (v < 0) return "-";
  std::ostringstream s;
  s << std::fixed << std::setprecision(decimals) << v;
  return s.str();
}

// Keeps the sign and shows a plus as well: 12.4 becomes +12 and -5 stays -5.
std::string signedFixed(double v) {
  std::ostringstream s;
  s << std::showpos << std::fixed << std::setprecision(0) << v;
  return s.str();
}

// 90 against 60 gives 1.5x. A missing figure on either side, or a divisor of 0, gives a dash.
std::string ratio(double a, double b) {
  if (a < 0 || b <= 0) return "-";
  return fixed(a / b, 1) + "x";
}

// Widths are counted in bytes, and a string that is too long is kept whole, so it pushes the rest
// of its row to the right.
std::string pad(const std::string& s, size_t w) {
  return s.size() >= w ? s : s + std::string(w - s.size(), ' ');
}
std::string rpad(const std::string& s, size_t w) {
  return s.size() >= w ? s : std::string(w - s.size(), ' ') + s;
}

}  // namespace

// Needs a report that judge has filled: the three groups below are fetched by position without a
// check, and the order is the one judge pushes them in.
void printTable(std::ostream& out, const Report& r) {
  const KeyGroup& typing = r.groups[4];
  const KeyGroup& floor = r.groups[6];
  const KeyGroup& peer = r.groups[7];
  out << "\nMorvane benchmark: " << r.tutor.program << " in an 80x25 pseudo-terminal\n";
  out << "(times from writing a key: first byte / end of the burst, in microseconds;"
         " bytes and changed cells per key;\n lean: bytes per changed cell that a lean encoder"
         " would need for the same screens)\n\n";
  out << pad("keys", 24) << rpad("n", 5) << rpad("1st med", 9) << rpad("1st p99", 9)
      << rpad("end med", 9) << rpad("end p99", 9) << rpad("B/key", 8) << rpad("cell/key", 9)
      << rpad("B/cell", 8) << rpad("lean", 6) << rpad("redraw", 8) << "\n";
  for (const auto& g : r.groups) {
    out << pad(g.name, 24) << rpad(std::to_string(g.keys), 5) << rpad(fixed(g.firstUs.median, 0), 9)
        << rpad(fixed(g.firstUs.p99, 0), 9) << rpad(fixed(g.burstEndUs.median, 0), 9)
        << rpad(fixed(g.burstEndUs.p99, 0), 9) << rpad(fixed(g.bytesPerKey, 1), 8)
        << rpad(fixed(g.cellsPerKey, 1), 9) << rpad(fixed(g.bytesPerCell, 2), 8)
        << rpad(fixed(g.leanBytesPerCell, 1), 6) << rpad(std::to_string(g.fullRedraws), 8) << "\n";
  }
  out << "\n"
      << pad("against the echo floor", 40) << rpad("tutor", 12) << rpad("floor", 12)
      << rpad("ratio", 9) << rpad("gtypist", 12) << rpad("ratio", 9) << "\n";
  // The last two columns appear only when c is given and measured. Rows without it compare the
  // tutor with the floor alone, and so do all rows if gtypist gave no figures.
  auto line = [&out](const std::string& name, double a, double b, int decimals, double c = -1) {
    out << pad(name, 40) << rpad(fixed(a, decimals), 12) << rpad(fixed(b, decimals), 12)
        << rpad(ratio(a, b), 9);
    if (c >= 0) out << rpad(fixed(c, decimals), 12) << rpad(ratio(a, c), 9);
    out << "\n";
  };
  line("first byte, median (us)", typing.firstUs.median, floor.firstUs.median, 0,
       peer.firstUs.median);
  line("first byte, 99th percentile (us)", typing.firstUs.p99, floor.firstUs.p99, 0,
       peer.firstUs.p99);
  line("end of burst, median (us)", typing.burstEndUs.median, floor.burstEndUs.median, 0,
       peer.burstEndUs.median);
  line("end of burst, 99th percentile (us)", typing.burstEndUs.p99, floor.burstEndUs.p99, 0,
       peer.burstEndUs.p99);
  line("bytes per typing key", typing.bytesPerKey, floor.bytesPerKey, 1, peer.bytesPerKey);
  line("start-up: first byte (ms)", r.tutor.firstByteMs, r.floor.firstByteMs, 2);
  line("start-up: first burst of output (ms)", r.tutor.firstBurstMs, r.floor.firstBurstMs, 2);
  line("start-up: prompt arrived (ms)", r.tutor.promptMs, r.floor.promptMs, 2);
  line("start-up: first frame (ms)", r.tutor.firstFrameMs, r.floor.firstFrameMs, 2);
  line("peak resident memory (kB)", static_cast<double>(r.tutor.peakKb),
       static_cast<double>(r.floor.peakKb), 0);
  // Takes the scheduler's figure only. Unlike idleOf it does not fall back on clock ticks, so this
  // row can show a dash where the target below has a value; the ticks are listed separately
  // further down.
  const auto idle = [&r](const RunFigures& run, const std::string& name) {
    const auto it = run.idle.find(name);
    return it == run.idle.end() ? -1.0 : it->second.cpuMsPerS;
  };
  line("idle CPU at the menu (ms/s)", idle(r.tutor, "menu"), idle(r.floor, "menu"), 3);
  // A peer is measured idle just once, and startPeer stores that under "menu", so the floor's same
  // figure serves for both rows.
  line("idle CPU, finger blinking (ms/s)", idle(r.tutor, "blink"), idle(r.floor, "menu"), 3);
  for (const auto& [name, f] : r.tutor.idle) {
    out << "  idle " << name << ": " << fixed(f.cpuMsPerS, 3)
        << " ms/s (clock ticks: " << fixed(f.tickCpuMsPerS, 1) << " ms/s), output "
        << fixed(f.bytesPerS, 0) << " bytes/s over " << fixed(f.seconds, 1) << " s\n";
  }
  // Groups 4 and 5 split the tutor's keys by the typing flag, so the two counts together cover
  // every key without counting one twice.
  out << "  blink rhythm seen: "
      << (r.tutor.blinkPeriodMs > 0 ? fixed(r.tutor.blinkPeriodMs, 0) + " ms" : "none")
      << "; keys whose answer window held a blink: " << typing.nearBlink + r.groups[5].nearBlink
      << "\n";
  out << "  screen cells changed while starting up (model): " << r.changes.startupCells << "\n";

  if (!r.micro.empty()) {
    out << "\n"
        << pad("micro-benchmarks (Google Benchmark)", 56) << rpad("ns/op", 12)
        << rpad("iterations", 12) << "\n";
    for (const auto& m : r.micro) {
      out << pad(m.name, 56) << rpad(m.error.empty() ? fixed(m.nsPerOp, 1) : "error", 12)
          << rpad(std::to_string(m.iterations), 12) << "\n";
    }
  }

  out << "\ntargets\n";
  for (const auto& t : r.targets) {
    // A difference without a note was measured and keeps its sign. Everything else goes through
    // fixed, where a negative value becomes a dash, with decimals by unit: 3 for ms/s, 2 for
    // bytes, ms and x, none for the rest.
    out << "  " << (t.pass ? "PASS" : "FAIL") << "  " << pad(t.name, 48)
        << rpad(t.difference && t.note.empty()
                    ? signedFixed(t.value)
                    : fixed(t.value, t.unit == "ms/s"                                         ? 3
                                     : (t.unit == "bytes" || t.unit == "ms" || t.unit == "x") ? 2
                                                                                              : 0),
                10)
        << " " << pad(t.unit, 6) << " (" << t.limit << ")" << (t.note.empty() ? "" : "  " + t.note)
        << "\n";
  }
  if (!r.problems.empty()) {
    out << "\nthe run is doubtful:\n";
    for (const auto& p : r.problems) out << "  " << p << "\n";
  }
  out << "\n";
}

namespace {

// A small JSON writer: values go in the order they are written.
class jsonWriter {
 public:
  // The comma and key belong to the enclosing level, so item has to run before the new level is
  // pushed. The caller chooses the brackets and has to close each with its match; nothing checks
  // it.
  void open(char bracket, const std::string& key = {}) {
    item(key);
    out_ += bracket;
    first_.push_back(true);
  }
  // Writes no comma: the enclosing level was marked as non-empty when this one opened, so its next
  // item brings the comma itself.
  void close(char bracket) {
    out_ += bracket;
    first_.pop_back();
  }
  void number(const std::string& key, double v) {
    item(key);
    // JSON has no notation for infinity or NaN, so printf's "inf" or "nan" would make the document
    // unreadable to a parser.
    if (!std::isfinite(v)) {
      out_ += "null";
      return;
    }
    char buf[64];
    // Six significant digits: 1234567 is written as 1.23457e+06, so large counts are rounded.
    std::snprintf(buf, sizeof buf, "%.6g", v);
    out_ += buf;
  }
  void boolean(const std::string& key, bool v) {
    item(key);
    out_ += v ? "true" : "false";
  }
  void text(const std::string& key, const std::string& v) {
    item(key);
    quote(v);
  }
  std::string str() const { return out_ + "\n"; }

 private:
  // Runs before every value and writes what has to stand between it and the one before. In an
  // object, a = 1 and then b = 2 give {"a":1,"b":2}: the first finds the flag true and writes no
  // comma, the second finds it false. An empty key is left out, which is how array elements are
  // written. The outermost value has no level around it, hence the test for an empty stack.
  void item(const std::string& key) {
    if (!first_.empty()) {
      if (!first_.back()) out_ += ",";
      first_.back() = false;
    }
    if (!key.empty()) {
      quote(key);
      out_ += ":";
    }
  }
  void quote(const std::string& s) {
    out_ += '"';
    for (const char ch : s) {
      // Where char is signed, a byte of 0x80 or above would be negative, count as less than 0x20
      // and be escaped as a control character. As unsigned it passes through, so UTF-8 text stays
      // as it is.
      const auto c = static_cast<unsigned char>(ch);
      if (c == '"' || c == '\\') {
        out_ += '\\';
        out_ += static_cast<char>(c);
      } else if (c < 0x20) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", c);
        out_ += buf;
      } else {
        out_ += static_cast<char>(c);
      }
    }
    out_ += '"';
  }
  std::string out_;
  // One flag for each open bracket, true until its first item is written.
  std::vector<bool> first_;
};

void summary(jsonWriter& j, const std::string& key, const Summary& s) {
  j.open('{', key);
  j.number("n", static_cast<double>(s.n));
  j.number("median", s.median);
  j.number("p99", s.p99);
  j.number("max", s.max);
  j.number("mean", s.mean);
  j.close('}');
}

// Figures that were not measured are written as their negative number, not as null, so a reader
// has to treat them as missing. The run's own problems are not repeated here; judge has copied
// them into the report's common list.
void runJson(jsonWriter& j, const std::string& key, const RunFigures& run, bool withKeys) {
  j.open('{', key);
  j.text("program", run.program);
  j.number("startup_first_byte_ms", run.firstByteMs);
  j.number("startup_first_burst_ms", run.firstBurstMs);
  j.number("startup_prompt_ms", run.promptMs);
  j.number("startup_first_frame_ms", run.firstFrameMs);
  j.number("peak_resident_kb", static_cast<double>(run.peakKb));
  j.number("blink_period_ms", run.blinkPeriodMs);
  j.boolean("exited", run.exited);
  j.number("exit_status", run.exitStatus);
  j.open('{', "idle");
  for (const auto& [name, f] : run.idle) {
    j.open('{', name);
    j.number("seconds", f.seconds);
    j.number("cpu_ms_per_s", f.cpuMsPerS);
    j.number("tick_cpu_ms_per_s", f.tickCpuMsPerS);
    j.number("output_bytes_per_s", f.bytesPerS);
    j.close('}');
  }
  j.close('}');
  // A peer's keys (the tutor's are listed with all their figures below), so
  // that each typing key can be set against the peers' keys beside it.
  if (withKeys) {
    j.open('[', "keys");
    for (const KeyFigures& k : run.keys) {
      j.open('{');
      j.number("step", static_cast<double>(k.step));
      j.number("first_byte_us", static_cast<double>(k.firstUs));
      j.number("burst_end_us", static_cast<double>(k.burstEndUs));
      j.close('}');
    }
    j.close(']');
  }
  j.close('}');
}

}  // namespace

// Writes the judged lists as they stand, so without judge they come out as they were before. The
// members keep the order of the calls, and every open needs its close on the same path.
std::string toJson(const Report& r) {
  jsonWriter j;
  j.open('{');
  runJson(j, "tutor", r.tutor, false);
  runJson(j, "floor", r.floor, true);
  runJson(j, "gtypist", r.peer, true);
  j.open('[', "key_groups");
  for (const auto& g : r.groups) {
    j.open('{');
    j.text("name", g.name);
    j.number("keys", static_cast<double>(g.keys));
    j.number("silent_keys", static_cast<double>(g.silent));
    summary(j, "first_byte_us", g.firstUs);
    summary(j, "burst_end_us", g.burstEndUs);
    j.number("bytes_per_key", g.bytesPerKey);
    j.number("changed_cells_per_key", g.cellsPerKey);
    j.number("bytes_per_changed_cell", g.bytesPerCell);
    j.number("lean_encoder_bytes_per_changed_cell", g.leanBytesPerCell);
    j.number("full_redraws", static_cast<double>(g.fullRedraws));
    j.number("keys_near_a_blink", static_cast<double>(g.nearBlink));
    j.close('}');
  }
  j.close(']');
  j.open('[', "micro");
  for (const auto& m : r.micro) {
    j.open('{');
    j.text("name", m.name);
    j.number("ns_per_op", m.nsPerOp);
    j.number("cpu_ns_per_op", m.cpuNsPerOp);
    j.number("iterations", static_cast<double>(m.iterations));
    if (!m.error.empty()) j.text("error", m.error);
    j.close('}');
  }
  j.close(']');
  j.open('[', "targets");
  for (const auto& t : r.targets) {
    j.open('{');
    j.text("name", t.name);
    // For a difference, -1 may be a real result. The note, written only when there is one, marks
    // the value that was not measured.
    j.number("value", t.value);
    j.text("unit", t.unit);
    j.text("limit", t.limit);
    j.boolean("pass", t.pass);
    if (!t.note.empty()) j.text("note", t.note);
    j.close('}');
  }
  j.close(']');
  j.open('[', "problems");
  // The empty key makes each problem a bare string in the array.
  for (const auto& p : r.problems) j.text({}, p);
  j.close(']');
  j.number("startup_changed_cells", static_cast<double>(r.changes.startupCells));
  j.open('[', "keys");
  // The index joins two runs: the i-th key typed in the terminal and the i-th key of the scripted
  // tutor. If the scripted run has fewer entries, the keys beyond its end get -1 for cells and
  // lean bytes.
  for (size_t i = 0; i < r.tutor.keys.size(); ++i) {
    const KeyFigures& k = r.tutor.keys[i];
    j.open('{');
    j.number("step", static_cast<double>(k.step));
    j.number("code", k.code);
    j.text("mode", k.mode);
    j.boolean("typing", k.typing);
    j.number("first_byte_us", static_cast<double>(k.firstUs));
    j.number("burst_end_us", static_cast<double>(k.burstEndUs));
    j.number("last_byte_us", static_cast<double>(k.lastUs));
    j.number("burst_bytes", static_cast<double>(k.burstBytes));
    j.number("bytes", static_cast<double>(k.bytes));
    j.number("changed_cells",
             i < r.changes.cells.size() ? static_cast<double>(r.changes.cells[i]) : -1);
    j.number("lean_encoder_bytes",
             i < r.changes.leanBytes.size() ? static_cast<double>(r.changes.leanBytes[i]) : -1);
    j.boolean("erases_display", k.erases);
    j.boolean("near_blink", k.nearBlink);
    j.boolean("expected_screen", k.expectMet);
    j.close('}');
  }
  j.close(']');
  j.close('}');
  return j.str();
}

// One block for each of the tutor's keys, a line of figures and then the answer, made printable so
// that showing the listing does not replay its control sequences.
std::string answersText(const Report& r) {
  std::ostringstream out;
  for (size_t i = 0; i < r.tutor.keys.size(); ++i) {
    const KeyFigures& k = r.tutor.keys[i];
    // The code is a byte-sized integer, which a stream would print as a character; the cast makes
    // it a number.
    out << "key " << i << " step " << k.step << " " << k.mode << (k.typing ? " typing" : "")
        << " code " << static_cast<int>(k.code) << ": " << k.bytes << " bytes, "
        << (i < r.changes.cells.size() ? r.changes.cells[i] : -1) << " cells, first " << k.firstUs
        << " us\n  ";
    for (const char ch : k.answer) {
      const auto c = static_cast<unsigned char>(ch);
      // Escape is by far the most telling byte in terminal output and gets the short form \e.
      // Other control bytes and 0x7f become hexadecimal, so a carriage return reads \x0d, and
      // bytes from 0x80 up are left alone to keep UTF-8 characters readable.
      if (c == 0x1b) {
        out << "\\e";
      } else if (c < 0x20 || c == 0x7f) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\x%02x", c);
        out << buf;
      } else {
        out << static_cast<char>(c);
      }
    }
    out << "\n";
  }
  return out.str();
}

}  // namespace bench
