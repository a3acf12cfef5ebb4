#pragma once
// The figures of one benchmark run: summarised, judged against the targets,
// and written as a table for a person and as JSON.

#include <ostream>
#include <string>
#include <vector>

#include "micro.h"
#include "pty_runs.h"
#include "screen_changes.h"

namespace bench {

struct Summary {
  size_t n = 0;
  double median = -1;
  double p99 = -1;
  double max = -1;
  double mean = -1;
};

// Percentiles by nearest rank; an empty sample gives -1 throughout.
Summary summarize(std::vector<double> values);

// The keys of one kind (the typing keys of one mode, all typing keys, or
// the keys that move between screens).
struct KeyGroup {
  std::string name;
  size_t keys = 0;
  size_t silent = 0;  // keys that brought no output at all
  Summary firstUs;
  Summary burstEndUs;
  double bytesPerKey = -1;
  double cellsPerKey = -1;  // -1 without the screen model's counts
  double bytesPerCell = -1;
  double leanBytesPerCell = -1;  // what a lean encoder would need (model estimate)
  size_t fullRedraws = 0;
  size_t nearBlink = 0;
};

// A key's answer is a full-screen redraw when it erases the display, or is
// as large as a whole screen in bytes or in changed cells.
bool isFullRedraw(const KeyFigures& k, long cells);

// cells and lean: the model's changed cells and a lean encoder's bytes per
// key of the plan (either may be empty).
KeyGroup groupKeys(const std::string& name, const std::vector<KeyFigures>& keys,
                   const std::vector<long>& cells, const std::vector<long>& lean, bool typing,
                   const std::string& mode);

struct Target {
  std::string name;
  double value = -1;
  std::string unit;
  std::string limit;
  bool pass = false;
  std::string note;
  // A difference, which may be below zero; otherwise a value below zero
  // stands for one not measured.
  bool difference = false;
};

struct Report {
  RunFigures tutor;
  RunFigures floor;
  RunFigures peer;  // gtypist, typed at beside the tutor (no keys: not run)
  ScreenChanges changes;
  std::vector<MicroResult> micro;
  std::vector<KeyGroup> groups;  // per mode, all typing, screens, floor, peer
  std::vector<Target> targets;
  std::vector<std::string> problems;  // anything that makes the run doubtful
};

// Fills groups, targets and problems from the measured figures.
void judge(Report& r);

void printTable(std::ostream& out, const Report& r);
std::string toJson(const Report& r);
// Every key's answer as readable text (escape sequences spelled out), for
// finding out where the bytes of a key go.
std::string answersText(const Report& r);

}  // namespace bench
