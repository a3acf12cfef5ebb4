#pragma once
// The record file: one line holding the course position, a blank and the
// total practice seconds, carried from one run of the program to the next.

#include <cstdint>
#include <string>

// Reads the two numbers. A number that cannot be read leaves its target as
// it was, and no later number is read. Silent on every failure.
void readRecord(const std::string& path, int16_t& coursePosition, uint32_t& totalSeconds);

// Replaces the record with "position total". The new record is written to a
// temporary file beside the old one, flushed to disk and renamed over it, so
// the stored total is never lost: on any failure the old file stays as it
// was and false is returned.
bool writeRecordFile(const std::string& path, int16_t coursePosition, uint32_t totalSeconds);

// Hours, minutes and seconds of a count of seconds, for the time reports.
struct hms {
  uint32_t hours, minutes, seconds;
};
hms splitSeconds(uint32_t t);
