#pragma once
// Micro-benchmarks of the pieces on the path of one key, with Google
// Benchmark: showing the screen after one key, finding a character's key,
// lighting the next key and finger, and reading a sample file of 1600 lines.

#include <string>
#include <vector>

namespace bench {

struct MicroResult {
  std::string name;
  double nsPerOp = 0;     // wall time per operation
  double cpuNsPerOp = 0;  // CPU time per operation
  long long iterations = 0;
  std::string error;  // set when the benchmark could not run
};

// The micro-benchmark that compiles a layout of the system's XKB data and
// makes its template, as a start-up with xkb: does.
inline constexpr const char* kLayoutBenchmark = "compile a keymap and make its template (de(neo))";

// templatePath: a keyboard template; samplePath: a sample file of 1600 lines.
std::vector<MicroResult> runMicroBenchmarks(const std::string& templatePath,
                                            const std::string& samplePath, double minSeconds);

}  // namespace bench
