// The tutor's benchmark: the real program in a pseudo-terminal, typed at key
// by key, set against a program that only echoes; the screen cells each key
// changes, from the tutor on the scripted backend; and micro-benchmarks of
// the pieces on the path of a key. Prints a table and writes the same
// figures as JSON.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>

#include "key_plan.h"
#include "micro.h"
#include "pace_run.h"
#include "pty_runs.h"
#include "report.h"
#include "screen_changes.h"

namespace {

// An empty program or floor means parse finds one itself, an empty json or dump means no such file
// is written, and an empty peer means nothing is typed at beside the tutor and the floor.
struct options {
  std::string program;
  std::string floor;
  std::string peer = "/usr/bin/gtypist";
  std::string keyTemplate = std::string(MORVANE_SOURCE_DIR) + "/data/uk.key";
  std::string json;
  std::string dump;
  int idleSeconds = 10;
  double microSeconds = 0.5;
  bool micro = true;
  bool paceOnly = false;
  bool strict = false;
};

// Goes by the link to the running binary, so the result does not depend on the current directory.
// When the link cannot be read the bare name comes back, which parse then makes absolute against
// the current directory.
std::string besideThisProgram(const std::string& name) {
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? name : (self.parent_path() / name).string();
}

// Takes the first candidate that can be executed. With none it still returns a path, so that main
// can name it when it reports that it cannot run it.
std::string defaultProgram() {
  for (const std::string& p : {std::string(MORVANE_BINARY_DIR) + "/morvane",
                               std::string("build-bench/morvane"), std::string("build/morvane")}) {
    if (access(p.c_str(), X_OK) == 0) return p;
  }
  return "build/morvane";
}

const char* const kUsage =
    "Usage: morvane_bench [--program PATH] [--floor PATH] [--gtypist PATH] [--template PATH]\n"
    "                     [--json PATH] [--dump PATH] [--idle SECONDS] [--micro-time SECONDS] "
    "[--no-micro]\n"
    "                     [--pace-only] [--strict]\n"
    "Types at the tutor in a pseudo-terminal and prints what each key costs.\n"
    "  --gtypist the peer typed at beside the tutor (\"\": none)\n"
    "  --dump    write every key's answer, escape sequences spelled out, to PATH\n"
    "  --pace-only  only the pace marker's figures (the speed test with and without it)\n"
    "  --strict  end with status 1 when a target fails (status 2 when the run is doubtful)\n";

// Throws on an unknown argument or a missing value, which main turns into the usage text and
// status 2; help prints and ends the process from in here.
options parse(int argc, char** argv) {
  options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Moves i on past the value, so that the loop does not read it as an option. With "--json
    // out.json" at i = 1 it returns argv[2] and leaves i at 2, and the loop goes on at 3.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::runtime_error(a + " needs a value");
      return argv[++i];
    };
    if (a == "--program") {
      o.program = value();
    } else if (a == "--floor") {
      o.floor = value();
    } else if (a == "--gtypist") {
      o.peer = value();
    } else if (a == "--template") {
      o.keyTemplate = value();
    } else if (a == "--json") {
      o.json = value();
    } else if (a == "--dump") {
      o.dump = value();
    } else if (a == "--idle") {
      // atoi gives 0 for text that is no number, so "--idle 0" and "--idle abc" both become 1
      // second, and figures per second are never taken over an empty span.
      o.idleSeconds = std::max(1, std::atoi(value().c_str()));
    } else if (a == "--micro-time") {
      o.microSeconds = std::max(0.01, std::atof(value().c_str()));
    } else if (a == "--no-micro") {
      o.micro = false;
    } else if (a == "--pace-only") {
      o.paceOnly = true;
    } else if (a == "--strict") {
      o.strict = true;
    } else if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      std::exit(0);
    } else {
      throw std::runtime_error("unknown argument " + a);
    }
  }
  // Filled in only after the whole command line is read, so that no default is looked up for a
  // path that was given.
  if (o.program.empty()) o.program = defaultProgram();
  if (o.floor.empty()) o.floor = besideThisProgram("echo_floor");
  // The tutor runs in the fixture's directory, so its path must not be relative.
  o.program = std::filesystem::absolute(o.program).string();
  o.floor = std::filesystem::absolute(o.floor).string();
  return o;
}

// The pace marker: what it costs while it runs alone, and what it adds to
// a key's echo (at most a tenth).
void printPace(const bench::PaceFigures& pace) {
  // Figures that could not be measured stay at -1 and are printed so. The verdict uses the
  // unrounded ratio: 1.104 prints as 1.10 and still fails.
  std::printf("\npace marker (speed test, --pace 60, no blinking)   off        on\n");
  std::printf("  output while no key comes, bytes/s            %8.1f  %8.1f\n", pace.off.bytesPerS,
              pace.on.bytesPerS);
  std::printf("  CPU while no key comes, ms/s                  %8.3f  %8.3f\n", pace.off.cpuMsPerS,
              pace.on.cpuMsPerS);
  std::printf("  key to echo, median us (p90)                  %8.0f  %8.0f  (%.0f, %.0f)\n",
              pace.off.medianEchoUs, pace.on.medianEchoUs, pace.off.p90EchoUs, pace.on.p90EchoUs);
  std::printf("  echo with the marker over without: %.2f (target <= 1.10: %s)\n", pace.echoRatio(),
              pace.holds() ? "pass" : "FAIL");
}

}  // namespace

int main(int argc, char** argv) {
  options o;
  try {
    o = parse(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "morvane_bench: " << e.what() << "\n" << kUsage;
    return 2;
  }
  // Checked before the fixture is written, so that a wrong path leaves nothing to remove.
  for (const auto& p : {o.program, o.floor}) {
    if (access(p.c_str(), X_OK) != 0) {
      std::cerr << "morvane_bench: cannot run " << p << "\n";
      return 2;
    }
  }

  bench::Report report;
  bench::PaceFigures pace;
  // Lives outside the try block so that the handler can remove it; an empty dir there means that
  // writing it never finished.
  bench::Fixture fixture;
  try {
    fixture = bench::writeFixture(o.keyTemplate);
    const auto plan = bench::buildPlan(o.idleSeconds);
    if (o.paceOnly) {
      // The idle time is spent once without the marker and once with it, so the cap of 3 seconds
      // keeps this part to about 6 seconds of idling, even with the default of 10.
      pace = bench::runPace(o.program, fixture, std::min(o.idleSeconds, 3));
      // This path returns before the common clean-up below, so it removes the fixture itself. It
      // writes no table and no JSON.
      bench::removeFixture(fixture);
      printPace(pace);
      return o.strict && !pace.holds() ? 1 : 0;
    }

    std::cerr << "counting the changed cells on the scripted backend ...\n";
    report.changes = bench::countScreenChanges(fixture, plan);
    // The scripted run, the typed run and the pace run share one fixture, and the record is reset
    // between them.
    bench::resetRecord(fixture);

    // The echo floor gets the tutor's own keys; gtypist types a speed test
    // of the sample line, one of its keys beside each of the tutor's.
    std::vector<bench::PeerProgram> peers;
    // The floor must go in first and gtypist second, because the figures are fetched by position
    // after the run.
    peers.push_back({"floor", o.floor, {}, "ready", {}, std::min(o.idleSeconds, 2)});
    const bool withPeer = !o.peer.empty() && access(o.peer.c_str(), X_OK) == 0;
    if (withPeer) {
      const bench::PeerLesson lesson = bench::gtypistLesson(plan);
      const std::string script = fixture.dir + "/bench.typ";
      // The temporary stream is closed at the end of this statement, so the script is complete
      // before gtypist is started on it.
      std::ofstream(script, std::ios::trunc) << lesson.script;
      peers.push_back({"gtypist",
                       o.peer,
                       {"-t", "-q", "-S", "-e", "100", script},
                       "Speed test",
                       lesson.keys,
                       0});
    } else if (!o.peer.empty()) {
      std::cerr << "morvane_bench: no " << o.peer << ": typing without gtypist\n";
    }
    std::cerr << "typing at " << o.program << ", the echo floor" << (withPeer ? " and gtypist" : "")
              << " side by side ...\n";
    bench::InterleavedFigures run = bench::runInterleaved(o.program, fixture, plan, peers);
    report.tutor = std::move(run.tutor);
    report.floor = std::move(run.peers.at(0));
    if (withPeer) report.peer = std::move(run.peers.at(1));
    std::cerr << "racing the pace marker in the speed test ...\n";
    bench::resetRecord(fixture);
    pace = bench::runPace(o.program, fixture, std::min(o.idleSeconds, 3));
    if (o.micro) {
      std::cerr << "micro-benchmarks ...\n";
      // Reads the sample file in the fixture, so it has to run before the fixture is removed.
      report.micro =
          bench::runMicroBenchmarks(o.keyTemplate, fixture.dir + "/sample.txt", o.microSeconds);
    }
  } catch (const std::exception& e) {
    std::cerr << "morvane_bench: " << e.what() << "\n";
    if (!fixture.dir.empty()) bench::removeFixture(fixture);
    return 2;
  }
  // From here on only the figures in memory are used.
  bench::removeFixture(fixture);

  bench::judge(report);
  bench::printTable(std::cout, report);
  printPace(pace);
  // Added after the table is printed, so it is not among the table's targets; printPace has shown
  // it instead. The JSON and the strict check below do include it.
  report.targets.push_back({.name = "key to echo, pace marker on over off",
                            .value = pace.echoRatio(),
                            .unit = "x",
                            .limit = "<= 1.10",
                            .pass = pace.holds(),
                            .note = {}});
  if (!o.json.empty()) {
    std::ofstream out(o.json, std::ios::trunc);
    out << bench::toJson(report);
    // Also catches a file that could not be opened, since a stream that failed to open stays
    // failed through the write.
    if (!out) {
      std::cerr << "morvane_bench: cannot write " << o.json << "\n";
      return 2;
    }
    std::cout << "figures written to " << o.json << "\n";
  }
  if (!o.dump.empty()) {
    std::ofstream out(o.dump, std::ios::trunc);
    out << bench::answersText(report);
  }
  if (!o.strict) return 0;
  // A doubtful run outranks a missed target: with both, the status is 2, not 1.
  if (!report.problems.empty()) return 2;
  for (const auto& t : report.targets) {
    if (!t.pass) return 1;
  }
  return 0;
}
