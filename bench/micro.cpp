/*
 * Times single steps of handling a key inside this process and returns the figures as data. The
 * key table is loaded first, then two screens one key apart are drawn on the shared console screen
 * and copied; the benchmarks are registered next and run only at the end. Their lambdas refer to
 * locals of runMicroBenchmarks, so they have to be run and cleared before it returns. One of them
 * swaps standard input and output for a pseudo-terminal, which is why a reporter gathers the
 * results in memory.
 */
#include "micro.h"

#include <benchmark/benchmark.h>
#include <pty.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "console/console.h"
#include "console/helpers.h"
#include "console/screen.h"
#include "key_plan.h"
#include "keyboard/keyboard.h"
#include "keyboard/keytable.h"
#include "keyboard/palms.h"
#include "keyboard/xkbcompile.h"
#include "practice/samples.h"
#include "terminal/terminal.h"

namespace bench {
namespace {

// The sentence practice screen just before a key, and just after it: the key
// echoed on the typing row, the next finger and key lit.
struct oneKeyFrames {
  Screen before;
  Screen after;
};

// Draws on the shared console screen and copies it at two moments, so the two frames differ only
// by what one key changes. The shared screen is left as the second frame.
oneKeyFrames buildFrames() {
  // Starts from a fresh screen, so that nothing drawn earlier in the process gets into the frames.
  console::screen() = Screen{};
  setBackground(1);
  clearScreen();
  setColor(9);
  drawBox(1, 1, 80, 24);
  setColor(14);
  gotoXY(2, 2);
  putText("Sentence Practice");
  keyboard board(2, 10);
  bipalm palms(2, 20, 79, 20);
  board.drawKeys();
  palms.drawFingers();
  setColor(10);
  gotoXY(2, 8);
  putText(kSampleLine);
  // The echo below has no gotoXY of its own: it lands wherever the cursor stands once the first
  // key is lit.
  gotoXY(2, 9);
  // Goes through uint8_t so that a byte above 127 does not turn negative where char is signed:
  // 0xE4 becomes 228, not -28.
  const auto first = static_cast<int16_t>(static_cast<uint8_t>(kSampleLine[0]));
  const auto second = static_cast<int16_t>(static_cast<uint8_t>(kSampleLine[1]));
  palms.showFinger(first);
  board.moveLight(first);
  oneKeyFrames f;
  f.before = console::screen();
  setColor(15);
  putChar(static_cast<uint8_t>(first));
  palms.showFinger(second);
  board.moveLight(second);
  f.after = console::screen();
  return f;
}

// Standard input and output put on a pseudo-terminal of 80 x 25 for as long
// as it lives, with its output read and thrown away, so that the terminal
// backend can be timed as it really draws.
class ptyAsStdio {
 public:
  ptyAsStdio() {
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    int slave = -1;
    // Nothing has been redirected yet, so throwing here, with no destructor to run, leaves
    // standard input and output as they were.
    if (openpty(&master_, &slave, nullptr, nullptr, &ws) != 0) throw std::runtime_error("openpty");
    // Text still buffered for the real output must leave now, or it would be flushed into the
    // pseudo-terminal.
    std::cout.flush();
    std::fflush(stdout);
    savedIn_ = dup(STDIN_FILENO);
    savedOut_ = dup(STDOUT_FILENO);
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    // Descriptors 0 and 1 now hold the slave side, so putting the saved ones back is what lets go
    // of it later.
    close(slave);
    // Without a reader the terminal's buffer would fill up and the backend being timed would block
    // on its writes.
    drain_ = std::thread([fd = master_] {
      std::array<char, 65536> buffer{};
      // Ends with EIO once no one holds the terminal's other side.
      while (read(fd, buffer.data(), buffer.size()) > 0) {
      }
    });
  }
  ~ptyAsStdio() {
    // Whatever stdio still buffers belongs to the pseudo-terminal, so it goes out before the real
    // output is back.
    std::fflush(stdout);
    // The order matters: restoring both descriptors releases the slave side, which ends the
    // reader's loop, and only then can the join return. The master is closed last because the
    // thread reads from it until then.
    dup2(savedIn_, STDIN_FILENO);
    dup2(savedOut_, STDOUT_FILENO);
    close(savedIn_);
    close(savedOut_);
    drain_.join();
    close(master_);
  }
  ptyAsStdio(const ptyAsStdio&) = delete;
  ptyAsStdio& operator=(const ptyAsStdio&) = delete;

 private:
  int master_ = -1;
  int savedIn_ = -1;
  int savedOut_ = -1;
  std::thread drain_;
};

// Collects the results instead of printing them: while the backend is timed
// the program's standard output is the pseudo-terminal.
class collectingReporter : public benchmark::BenchmarkReporter {
 public:
  // Returning false would stop the benchmarks from running.
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      // Leaves out aggregates over repetitions, such as a mean, which are not measurements of
      // their own.
      if (r.run_type != Run::RT_Iteration) continue;
      MicroResult m;
      m.name = r.run_name.function_name;
      // The multiplier is units per second and the adjusted times are in the run's own unit. For
      // microseconds the factor is 1e9 / 1e6 = 1000, so 2.5 becomes 2500 ns.
      const double toNs = 1e9 / benchmark::GetTimeUnitMultiplier(r.time_unit);
      m.nsPerOp = r.GetAdjustedRealTime() * toNs;
      m.cpuNsPerOp = r.GetAdjustedCPUTime() * toNs;
      m.iterations = static_cast<long long>(r.iterations);
      // A benchmark that was skipped stays in the results with its message.
      if (r.error_occurred) m.error = r.error_message;
      results.push_back(m);
    }
  }
  std::vector<MicroResult> results;
};

}  // namespace

std::vector<MicroResult> runMicroBenchmarks(const std::string& templatePath,
                                            const std::string& samplePath, double minSeconds) {
  resetKeyTable();
  {
    std::ifstream t(templatePath);
    if (!t) throw std::runtime_error("cannot read the keyboard template " + templatePath);
    loadTemplate(t);
  }
  const oneKeyFrames frames = buildFrames();
  const std::string text = kSampleLine;

  benchmark::RegisterBenchmark("present after one key (terminal backend into a pty)",
                               [&frames](benchmark::State& state) {
                                 // Both start empty so that they can be made inside the try block
                                 // and released in a chosen order: the backend first, then the
                                 // terminal it draws on.
                                 std::optional<ptyAsStdio> pty;
                                 std::unique_ptr<TerminalPlatform> terminal;
                                 try {
                                   pty.emplace();
                                   // Set before the backend is made, so that the caller's terminal
                                   // type and locale do not decide what is timed. Both stay set in
                                   // this process afterwards.
                                   setenv("TERM", "xterm-256color", 1);
                                   setenv("LANG", "C.UTF-8", 1);
                                   terminal = std::make_unique<TerminalPlatform>();
                                 } catch (const std::exception& e) {
                                   terminal.reset();
                                   pty.reset();
                                   state.SkipWithError(e.what());
                                   return;
                                 }
                                 // Not timed: it puts the whole first frame up, so that the loop
                                 // times differences only.
                                 terminal->present(frames.before);
                                 bool odd = false;
                                 for (auto _ : state) {
                                   // Back and forth: each present shows the change of one key.
                                   terminal->present(odd ? frames.before : frames.after);
                                   odd = !odd;
                                 }
                                 // The backend goes while standard output is still the
                                 // pseudo-terminal, so anything it writes on closing does not
                                 // reach the real one.
                                 terminal.reset();
                               })
      ->MinTime(minSeconds);

  benchmark::RegisterBenchmark("screen copy and compare (model)", [&frames](
                                                                      benchmark::State& state) {
    Screen shown = frames.before;
    bool odd = false;
    for (auto _ : state) {
      const Screen& model = odd ? frames.before : frames.after;
      // The model alternates and shown follows it, so each comparison meets two frames one key
      // apart.
      const bool changed = !(model == shown);
      benchmark::DoNotOptimize(changed);
      shown = model;
      benchmark::ClobberMemory();
      odd = !odd;
    }
  })->MinTime(minSeconds);

  benchmark::RegisterBenchmark(kLayoutBenchmark, [](benchmark::State& state) {
    for (auto _ : state) {
      std::string error;
      const auto layout = layouts::compileLayout({"de", "neo"}, error);
      if (!layout) {
        // SkipWithError does not leave the loop by itself, hence the return.
        state.SkipWithError(error.c_str());
        return;
      }
      benchmark::DoNotOptimize(layouts::templateText(*layout));
    }
  })->MinTime(minSeconds);

  benchmark::RegisterBenchmark("findEntry (one character)", [&text](benchmark::State& state) {
    size_t i = 0;
    for (auto _ : state) {
      benchmark::DoNotOptimize(findEntry(static_cast<int16_t>(static_cast<uint8_t>(text[i]))));
      // Walks along the sample line and wraps at its end, so the figure is an average over its
      // characters and not the cost of one.
      i = (i + 1) % text.size();
    }
  })->MinTime(minSeconds);

  benchmark::RegisterBenchmark("showFinger + moveLight (one character)", [&text](benchmark::State&
                                                                                     state) {
    // The board and hands are drawn once, untimed, on a fresh screen; the loop then times only the
    // move from one character to the next.
    console::screen() = Screen{};
    keyboard board(2, 10);
    bipalm palms(2, 20, 79, 20);
    board.drawKeys();
    palms.drawFingers();
    size_t i = 0;
    for (auto _ : state) {
      const auto ch = static_cast<int16_t>(static_cast<uint8_t>(text[i]));
      palms.showFinger(ch);
      board.moveLight(ch);
      benchmark::ClobberMemory();
      i = (i + 1) % text.size();
    }
  })->MinTime(minSeconds);

  benchmark::RegisterBenchmark("loadSamples (1600 lines from a file)",
                               [&samplePath](benchmark::State& state) {
                                 std::ifstream in(samplePath, std::ios::in | std::ios::binary);
                                 if (!in) {
                                   state.SkipWithError("cannot open the sample file");
                                   return;
                                 }
                                 sampleStore store(in);
                                 for (auto _ : state) {
                                   store.setSource(in);
                                   benchmark::DoNotOptimize(store.loadSamples());
                                 }
                                 // Checked after the timing: a figure for another number of lines
                                 // would not be what the name says.
                                 if (store.lineCount() != kFileLines)
                                   state.SkipWithError("the sample file did not give 1600 lines");
                               })
      ->MinTime(minSeconds)
      ->Unit(benchmark::kMicrosecond);

  // The library reads its settings from a command line of its own.
  std::array<char*, 1> argv{const_cast<char*>("morvane_bench")};
  int argc = 1;
  benchmark::Initialize(&argc, argv.data());
  collectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The registry is global. Left in place, these benchmarks would run again on a second call, with
  // references to locals that are gone.
  benchmark::ClearRegisteredBenchmarks();
  return reporter.results;
}

}  // namespace bench
