#pragma once
// The record file: one line holding the course position, a blank and the
// total practice seconds, carried from one run of the program to the next.

#include <cstdint>
#include <string>
#include <string_view>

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

struct RecordSaveOptions {
  // How long to wait for another program's lock on the record. A tutor
  // holds it only for the few milliseconds of its save; after this the
  // record is saved without the lock rather than not at all.
  unsigned lockWaitMs = 3000;
  // Whether the new record may be written as an unnamed file (O_TMPFILE)
  // where the file system has them; off, a named temporary file is used,
  // as on a file system without them.
  bool unnamedTemporary = true;
};

// Saves this run into the record named by path: under an advisory lock on
// the record (held only for the read and the write), it reads the total
// stored now, adds spentSeconds to it and writes that total with this run's
// coursePosition. A symbolic link (or a chain of them) is followed to the
// file it names. A plain file with one link in a writable directory is
// replaced atomically by a complete new file with the old one's owner,
// group and mode; where a replace cannot keep the file's identity (more
// than one link, a directory the person may not write, an owner that can
// not be given to a new file) the one line is written in place and flushed.
// Leftover temporary files of earlier saves beside the record are removed.
// On any failure the old record stays whole.
RecordSave saveRecord(const std::string& path, int16_t coursePosition, uint32_t knownTotal,
                      uint32_t spentSeconds, const RecordSaveOptions& options = {});

// Whether a file name is one of the temporary names a save gives its new
// record before it takes the record's place: ".morvane-record-" and six
// letters or digits.
bool isRecordTemporary(std::string_view name);

// Hours, minutes and seconds of a count of seconds, for the time reports.
struct Hms {
  uint32_t hours, minutes, seconds;
};
Hms splitSeconds(uint32_t t);
