// The tutor's side of the store: each finished line with its strikes, in one
// transaction.
#include <sqlite3.h>

#include "stats/failures.h"
#include "stats/store.h"

namespace stats {

namespace {

const char* endName(LineEnd end) {
  switch (end) {
    case LineEnd::done: return "done";
    case LineEnd::escaped: return "escaped";
    case LineEnd::skipped: return "skipped";
  }
  return "done";
}

}  // namespace

void Store::recordLine(const LineRecord& line) noexcept {
  if (line.strikes.empty()) return;  // a line with no key typed is not kept
  if (access_ != Access::write || failed()) return;
  try {
    // Once a line is lost the store writes no more in this run (failed()
    // above): each later attempt would stall the end of a line for the busy
    // timeout.
    if (open()) writeLine(line);
  } catch (...) {
    fail("out of memory");
  }
}

bool Store::writeLine(const LineRecord& line) {
  if (!insertLine_) {
    insertLine_ = prepare(
        "INSERT INTO lines(when_utc, mode, course_line, keys, errors, seconds, keys_per_minute,"
        " accuracy, wpm, words, ended, strikes) VALUES(?,?,?,?,?,?,?,?,?,?,?,?)");
    insertStrike_ = prepare("INSERT INTO strikes(line_id, seq, expected, typed, ms) VALUES(?,?,?,?,?)");
    if (!insertLine_ || !insertStrike_) return false;
  }
  sql::Transaction transaction(db_.get());
  bool written = transaction.began() &&
                 insertLine_
                     .bindAll(line.whenUtc, line.mode, line.courseLine, line.keys, line.errors, line.seconds,
                              line.keysPerMinute, line.accuracy, line.wordsPerMinute, line.words,
                              endName(line.end), line.strikes.size())
                     .run();
  const int64_t id = sqlite3_last_insert_rowid(db_.get());
  int64_t seq = 0;
  for (auto k = line.strikes.begin(); written && k != line.strikes.end(); ++k)
    written = insertStrike_.bindAll(id, seq++, k->expected, k->typed, k->ms).run();
  if (written) {
    insertLine_.reset();
    insertStrike_.reset();
    written = transaction.commit();
  }
  if (!written) {
    // SQLite's words for the failed call; the guard rolls the line back.
    failWithDatabase(failures::kCannotWrite);
    return false;
  }
  return true;
}

}  // namespace stats
