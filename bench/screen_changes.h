#pragma once
// The cells of the screen that each key of the plan really changes, from
// the tutor itself run on the scripted backend with the same files and keys:
// every screen it presents is set against the one presented before it.

#include <string>
#include <vector>

#include "console/screen.h"
#include "key_plan.h"

namespace bench {

struct ScreenChanges {
  // Per key of the plan, in order: cells changed between the key being read
  // and the next key being read (summed over every screen presented).
  std::vector<long> cells;
  // Per key, the bytes a lean encoder would need for the same screens.
  std::vector<long> leanBytes;
  // Whether the key's expected text was on the screen when the next key was
  // read (true where nothing is expected).
  std::vector<bool> expectMet;
  long startupCells = 0;
  bool finished = false;  // the tutor ended after the last key, as planned
  std::string problem;    // why it did not
};

// Runs the real tutor on a scripted console in the fixture's directory.
ScreenChanges countScreenChanges(const Fixture& fixture, const std::vector<Step>& plan);

// Cells whose code or attribute differ.
long changedCells(const Screen& a, const Screen& b);

}  // namespace bench
