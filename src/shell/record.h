#pragma once
// The record file: one line holding the course position, a blank and the
// total practice seconds, carried from one run of the program to the next.

#include <cstdint>
#include <string>

#include "shell/lockedfile.h"

// Reads the two numbers. A number that cannot be read leaves its target as
// it was, and no later number is read. Silent on every failure.
void readRecord(const std::string& path, int16_t& coursePosition, uint32_t& totalSeconds);

// What a save did.
struct RecordSave {
  bool written = false;
  // The total stored now, or that would have been stored: the total that
  // the record holds at the save (or knownTotal when it holds none) plus
  // this run's seconds, in 32-bit unsigned arithmetic.
  uint32_t totalSeconds = 0;
  // Why the record was not written, in the system's words.
  std::string reason;
};

// How long a save waits for the lock, and how it makes its new file.
using RecordSaveOptions = LockedRewriteOptions;

// Saves this run into the record named by path, as rewriteLocked writes a
// file: under the record's lock it reads the total stored now, adds
// spentSeconds to it and writes that total with this run's coursePosition.
// On any failure the old record stays whole.
RecordSave saveRecord(const std::string& path, int16_t coursePosition, uint32_t knownTotal,
                      uint32_t spentSeconds, const RecordSaveOptions& options = {});
