// The tutor's side of the store: each finished line with its strikes, in one
// transaction; lines that meet a database held by another program wait for
// the next.
#include <sqlite3.h>

#include <string>

#include "stats/failures.h"
#include "stats/linecodec.h"
#include "stats/plainfile.h"
#include "stats/store.h"

namespace stats {

namespace {

// Lines kept while another program holds the database, to be written with
// the next line that finds it free; beyond this many the store gives up.
constexpr size_t kMostWaiting = 1000;

bool busy(int code) { return (code & 0xFF) == SQLITE_BUSY || (code & 0xFF) == SQLITE_LOCKED; }

// "?, ?, ?" for n parameters.
std::string parameters(size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += i == 0 ? "?" : ", ?";
  return out;
}

}  // namespace

void Store::recordLine(const LineRecord& line) noexcept {
  if (line.strikes.empty()) return;  // a line with no key typed is not kept
  if (access_ != Access::write) return;
  lineCame_ = true;
  if (failed()) return;
  try {
    if (!open()) return;
    if (!writeWaiting(&line) && !failed() && waiting_.size() >= kMostWaiting) giveUpWaiting();
  } catch (...) {
    fail("out of memory");
  }
}

void Store::prepareToWrite() noexcept {
  if (access_ != Access::write || failed() || !exists()) return;
  try {
    if (open()) prepareInserts();
  } catch (...) {
    fail("out of memory");
  }
}

void Store::finish() noexcept {
  if (waiting_.empty() || failed()) return;
  try {
    if (!writeWaiting(nullptr) && !failed()) giveUpWaiting();
  } catch (...) {
    fail("out of memory");
  }
}

void Store::giveUpWaiting() {
  const size_t n = waiting_.size();
  fail(locked_ + ": " + std::to_string(n) + (n == 1 ? " line was" : " lines were") + " not saved");
  waiting_.clear();
}

bool Store::prepareInserts() {
  if (!insertLine_) {
    using namespace linecodec;
    size_t stored = 0;
    for (const Field& f : fields())
      if (storedIn(f, Place::local)) ++stored;
    const std::string line = "INSERT INTO lines(" + columns(Place::local, false) + ") VALUES(" +
                             parameters(stored) + ")";
    const std::string strike = "INSERT INTO strikes(line_id, seq, " + strikeColumns() +
                               ") VALUES(?, ?, " + parameters(strikeFields().size()) + ")";
    insertLine_ = prepare(line.c_str());
    insertStrike_ = prepare(strike.c_str());
  }
  return insertLine_ && insertStrike_;
}

bool Store::insertLine(const LineRecord& line) {
  insertLine_.reset();
  linecodec::bindLine(insertLine_, 1, line);
  bool written = insertLine_.run();
  const int64_t id = sqlite3_last_insert_rowid(db_.get());
  int64_t seq = 0;
  for (auto k = line.strikes.begin(); written && k != line.strikes.end(); ++k) {
    insertStrike_.bindAll(id, seq++);
    int index = 3;
    for (const linecodec::StrikeField& f : linecodec::strikeFields())
      insertStrike_.bindIndex(index++, f.get(*k));
    written = insertStrike_.run();
  }
  return written;
}

bool Store::writeWaiting(const LineRecord* line) {
  if (!prepareInserts()) return false;
  int code = SQLITE_OK;
  std::string said;
  {
    sql::Transaction transaction(db_.get());
    bool written = transaction.began();
    for (size_t i = 0; written && i < waiting_.size(); ++i) written = insertLine(waiting_[i]);
    if (written && line != nullptr) written = insertLine(*line);
    if (written) {
      insertLine_.reset();
      insertStrike_.reset();
      written = transaction.commit();
    }
    if (written) {
      waiting_.clear();
      return true;
    }
    // SQLite's words for the failed call, before the guard rolls it all back.
    code = sqlite3_extended_errcode(db_.get());
    said = sqlite3_errmsg(db_.get());
  }
  insertLine_.reset();
  insertStrike_.reset();
  if (busy(code)) {
    // Another program holds the database for now: the lines wait for the
    // next line end (or the end of the run) to find it free.
    locked_ = said;
    if (line != nullptr) waiting_.push_back(*line);
    return false;
  }
  // Anything else (a full disk, a corrupt file) will not pass: once lines
  // are lost the store writes no more in this run, for each later attempt
  // would stall the end of a line for nothing.
  if (tookRefusal()) {
    fail("a file of the database is not a plain file");
  } else {
    fail(said.empty() ? std::string(failures::kCannotWrite) : said);
  }
  waiting_.clear();
  return false;
}

}  // namespace stats
