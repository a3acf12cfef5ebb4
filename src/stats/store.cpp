#include "stats/store.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "console/printable.h"

namespace stats {

namespace {

constexpr int64_t kDaySeconds = 86400;

const char* kSchema =
    "CREATE TABLE IF NOT EXISTS lines("
    "  id INTEGER PRIMARY KEY,"
    "  when_utc INTEGER NOT NULL,"
    "  mode TEXT NOT NULL,"
    "  course_line INTEGER NOT NULL,"
    "  keys INTEGER NOT NULL,"
    "  errors INTEGER NOT NULL,"
    "  seconds REAL NOT NULL,"
    "  keys_per_minute INTEGER NOT NULL,"
    "  accuracy INTEGER NOT NULL,"
    "  wpm INTEGER NOT NULL,"
    "  words INTEGER NOT NULL,"
    "  ended TEXT NOT NULL,"           // done, escaped, skipped
    "  strikes INTEGER NOT NULL);"     // how many keys were struck
    "CREATE TABLE IF NOT EXISTS strikes("
    "  line_id INTEGER NOT NULL REFERENCES lines(id),"
    "  seq INTEGER NOT NULL,"
    "  expected INTEGER NOT NULL,"
    "  typed INTEGER NOT NULL,"
    "  ms INTEGER NOT NULL,"
    "  PRIMARY KEY(line_id, seq)) WITHOUT ROWID;"
    // The heat map reads each character's latest strikes.
    "CREATE INDEX IF NOT EXISTS strikes_by_expected ON strikes(expected, line_id, seq);"
    // The chart and the weeks read the lines by time, figures alongside.
    "CREATE INDEX IF NOT EXISTS lines_by_time ON lines(when_utc, ended, keys, errors, seconds, strikes);";

const char* endName(LineEnd end) {
  switch (end) {
    case LineEnd::done: return "done";
    case LineEnd::escaped: return "escaped";
    case LineEnd::skipped: return "skipped";
  }
  return "done";
}

LineEnd endOf(const unsigned char* text) {
  const std::string s = text != nullptr ? reinterpret_cast<const char*>(text) : "";
  if (s == "escaped") return LineEnd::escaped;
  if (s == "skipped") return LineEnd::skipped;
  return LineEnd::done;
}

uint32_t kpmOf(uint64_t keys, double seconds) {
  if (seconds <= 0) return 0;
  const double v = static_cast<double>(keys) * 60.0 / seconds;
  return v >= 4294967295.0 ? 4294967295u : static_cast<uint32_t>(v);
}

uint32_t accuracyOf(uint64_t keys, uint64_t errors) {
  if (keys == 0) return 0;
  const uint64_t right = errors >= keys ? 0 : keys - errors;
  return static_cast<uint32_t>(right * 100 / keys);
}

int64_t floorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace

std::string databasePathFor(const std::string& recordPath) {
  std::filesystem::path p(recordPath);
  const std::string ext = p.extension().string();
  if (p.filename().empty() || ext.empty() || ext == ".db") return recordPath + ".db";
  p.replace_extension(".db");
  return p.string();
}

int64_t dayOf(int64_t utcSeconds) { return floorDiv(utcSeconds, kDaySeconds); }

std::string dateText(int64_t day) {
  using namespace std::chrono;
  const year_month_day ymd{sys_days{days{day}}};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
  return text;
}

int64_t weekStart(int64_t utcSeconds) {
  const int64_t day = dayOf(utcSeconds);
  // The epoch's first day was a Thursday: day + 3 counts from a Monday.
  const int64_t sinceMonday = ((day + 3) % 7 + 7) % 7;
  return (day - sinceMonday) * kDaySeconds;
}

namespace {
constexpr int kWalRetryMs = 5;
}  // namespace

void Store::Closer::operator()(sqlite3* db) const { sqlite3_close_v2(db); }
void Store::Finalizer::operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }

Store::Store(std::string databasePath, Access access, int busyTimeoutMs)
    : path_(std::move(databasePath)), access_(access), busyTimeoutMs_(busyTimeoutMs) {}

Store::~Store() {
  insertLine_.reset();
  insertStrike_.reset();
  db_.reset();
}

bool Store::exists() const {
  struct stat st {};
  return ::stat(path_.c_str(), &st) == 0;
}

std::string Store::warning() const {
  if (failure_.empty()) return {};
  return "morvane: the statistics were not saved: " + failure_;
}

void Store::fail(const std::string& reason) const {
  if (failure_.empty()) failure_ = reason + " (" + printable(path_) + ")";
}

void Store::failWithDatabase(const char* what) const {
  // SQLite's own words say what went wrong ("database is locked", "file is
  // not a database", "database or disk is full"); without a handle, ours.
  const char* said = db_ ? sqlite3_errmsg(db_.get()) : nullptr;
  fail(said != nullptr && *said != '\0' ? said : what);
}

Store::Statement Store::prepare(const char* sql) const {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v3(db_.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) {
    sqlite3_finalize(s);
    failWithDatabase("can not read the statistics database");
    return Statement();
  }
  return Statement(s);
}

bool Store::exec(const char* sql) const {
  if (sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
  failWithDatabase("can not use the statistics database");
  return false;
}

bool Store::open() const {
  if (db_) return true;
  if (triedOpen_) return false;
  triedOpen_ = true;
  if (access_ == Access::read && !exists()) return false;  // no statistics yet: not a failure
  if (access_ == Access::write) {
    // A directory, a pipe or a device in the database's place is refused
    // before SQLite would block on it or write into it.
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      fail("it is not a plain file");
      return false;
    }
  }
  const int flags = access_ == Access::write ? (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
                                             : SQLITE_OPEN_READONLY;
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(path_.c_str(), &raw, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  db_.reset(raw);
  if (rc != SQLITE_OK) {
    failWithDatabase("can not open the statistics database");
    db_.reset();
    return false;
  }
  sqlite3_extended_result_codes(db_.get(), 1);
  sqlite3_busy_timeout(db_.get(), busyTimeoutMs_);
  if (!prepareSchema()) {
    db_.reset();
    return false;
  }
  return true;
}

bool Store::openToRead() const {
  // Reading never makes a database, also in a tutor's store.
  if (!db_ && !exists()) return false;
  return open();
}

bool Store::prepareSchema() const {
  // The first read tells a file that is not a database at all.
  int version = 0;
  {
    Statement s = prepare("PRAGMA user_version");
    if (!s) return false;
    const int rc = sqlite3_step(s.get());
    if (rc != SQLITE_ROW) {
      failWithDatabase("can not read the statistics database");
      return false;
    }
    version = sqlite3_column_int(s.get(), 0);
  }
  if (version > kSchemaVersion) {
    fail("the statistics database was made by a newer version of morvane");
    return false;
  }
  // A database with no schema yet (an empty file, or one made by a tutor
  // that never wrote a line) holds no statistics: nothing to read.
  if (access_ == Access::read) return version != 0;
  // WAL: two tutors on one record write side by side, and a reader never
  // stops a writer.
  // Turning a new database to WAL takes it whole, and SQLite answers "busy"
  // at once, without its busy handler, while a second tutor opening the
  // same new file holds it: try again for as long as the busy timeout.
  for (int waited = 0;; waited += kWalRetryMs) {
    const int rc = sqlite3_exec(db_.get(), "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) break;
    if ((rc & 0xFF) != SQLITE_BUSY || waited >= busyTimeoutMs_) {
      failWithDatabase("can not use the statistics database");
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kWalRetryMs));
  }
  // A commit is safe against a crash of the program; only a power failure
  // can take the last lines back.
  if (!exec("PRAGMA synchronous=NORMAL")) return false;
  // A line touches a few pages: a small cache keeps the tutor's memory small.
  if (!exec("PRAGMA cache_size=-256")) return false;
  if (version == kSchemaVersion) return true;
  if (!exec("BEGIN IMMEDIATE")) return false;
  // Another tutor may have made the schema while this one waited.
  int now = 0;
  {
    Statement s = prepare("PRAGMA user_version");
    if (!s || sqlite3_step(s.get()) != SQLITE_ROW) {
      exec("ROLLBACK");
      if (failure_.empty()) failWithDatabase("can not read the statistics database");
      return false;
    }
    now = sqlite3_column_int(s.get(), 0);
  }
  if (now == 0) {
    // A database of some other program in this place is left alone.
    Statement t = prepare("SELECT count(*) FROM sqlite_master");
    if (!t || sqlite3_step(t.get()) != SQLITE_ROW || sqlite3_column_int(t.get(), 0) != 0) {
      t.reset();
      sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
      fail("the file holds a database that is not morvane's statistics");
      return false;
    }
  }
  if (now == 0) {
    if (sqlite3_exec(db_.get(), kSchema, nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(db_.get(), ("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str(), nullptr,
                     nullptr, nullptr) != SQLITE_OK) {
      failWithDatabase("can not make the statistics database");
      sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
      return false;
    }
  } else if (now > kSchemaVersion) {
    exec("ROLLBACK");
    fail("the statistics database was made by a newer version of morvane");
    return false;
  }
  return exec("COMMIT");
}

void Store::recordLine(const LineRecord& line) noexcept {
  if (line.strikes.empty()) return;  // a line with no key typed is not kept
  if (access_ != Access::write || failed()) return;
  try {
    if (!open()) return;
    if (!writeLine(line)) {
      // Once a line is lost the store writes no more in this run: each later
      // attempt would stall the end of a line for the busy timeout.
      sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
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
  if (sqlite3_exec(db_.get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
    failWithDatabase("can not write the statistics database");
    return false;
  }
  sqlite3_stmt* l = insertLine_.get();
  sqlite3_reset(l);
  sqlite3_bind_int64(l, 1, line.whenUtc);
  sqlite3_bind_text(l, 2, line.mode.data(), static_cast<int>(line.mode.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int(l, 3, line.courseLine);
  sqlite3_bind_int64(l, 4, line.keys);
  sqlite3_bind_int64(l, 5, line.errors);
  sqlite3_bind_double(l, 6, line.seconds);
  sqlite3_bind_int64(l, 7, line.keysPerMinute);
  sqlite3_bind_int64(l, 8, line.accuracy);
  sqlite3_bind_int64(l, 9, line.wordsPerMinute);
  sqlite3_bind_int64(l, 10, line.words);
  sqlite3_bind_text(l, 11, endName(line.end), -1, SQLITE_STATIC);
  sqlite3_bind_int64(l, 12, static_cast<int64_t>(line.strikes.size()));
  if (sqlite3_step(l) != SQLITE_DONE) {
    failWithDatabase("can not write the statistics database");
    return false;
  }
  const int64_t id = sqlite3_last_insert_rowid(db_.get());
  sqlite3_stmt* s = insertStrike_.get();
  int64_t seq = 0;
  for (const KeyStrike& k : line.strikes) {
    sqlite3_reset(s);
    sqlite3_bind_int64(s, 1, id);
    sqlite3_bind_int64(s, 2, seq++);
    sqlite3_bind_int(s, 3, k.expected);
    sqlite3_bind_int(s, 4, k.typed);
    sqlite3_bind_int64(s, 5, k.ms);
    if (sqlite3_step(s) != SQLITE_DONE) {
      failWithDatabase("can not write the statistics database");
      return false;
    }
  }
  sqlite3_reset(l);
  sqlite3_reset(s);
  if (sqlite3_exec(db_.get(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    failWithDatabase("can not write the statistics database");
    return false;
  }
  return true;
}

std::vector<KeyStrike> Store::recentStrikes(size_t limit) const {
  std::vector<KeyStrike> out;
  if (limit == 0 || !openToRead()) return out;
  Statement s = prepare("SELECT expected, typed, ms FROM strikes ORDER BY line_id DESC, seq DESC LIMIT ?");
  if (!s) return out;
  sqlite3_bind_int64(s.get(), 1, static_cast<int64_t>(std::min<size_t>(limit, INT64_MAX)));
  while (sqlite3_step(s.get()) == SQLITE_ROW) {
    KeyStrike k;
    k.expected = static_cast<uint8_t>(sqlite3_column_int(s.get(), 0));
    k.typed = static_cast<uint8_t>(sqlite3_column_int(s.get(), 1));
    k.ms = static_cast<uint32_t>(sqlite3_column_int64(s.get(), 2));
    out.push_back(k);
  }
  std::reverse(out.begin(), out.end());
  return out;
}

KeyFigures Store::keyFigures(const std::vector<uint8_t>& characters, size_t window) const {
  KeyFigures f;
  if (window == 0 || characters.empty() || !openToRead()) return f;
  struct Strike {
    int64_t line, seq;
    uint8_t expected, typed;
    uint32_t ms;
  };
  std::vector<Strike> latest;
  Statement s = prepare(
      "SELECT line_id, seq, typed, ms FROM strikes WHERE expected = ? "
      "ORDER BY line_id DESC, seq DESC LIMIT ?");
  if (!s) return f;
  std::vector<uint8_t> seen;
  for (uint8_t c : characters) {
    if (c == 0 || std::find(seen.begin(), seen.end(), c) != seen.end()) continue;
    seen.push_back(c);
    sqlite3_reset(s.get());
    sqlite3_bind_int(s.get(), 1, c);
    sqlite3_bind_int64(s.get(), 2, static_cast<int64_t>(window));
    while (sqlite3_step(s.get()) == SQLITE_ROW)
      latest.push_back({sqlite3_column_int64(s.get(), 0), sqlite3_column_int64(s.get(), 1), c,
                        static_cast<uint8_t>(sqlite3_column_int(s.get(), 2)),
                        static_cast<uint32_t>(sqlite3_column_int64(s.get(), 3))});
  }
  // Each character brought its own latest strikes; the key's are the latest
  // of them all.
  std::sort(latest.begin(), latest.end(), [](const Strike& a, const Strike& b) {
    return a.line != b.line ? a.line > b.line : a.seq > b.seq;
  });
  if (latest.size() > window) latest.resize(window);
  std::map<uint8_t, uint32_t> wrong;
  uint64_t msSum = 0, msCount = 0;
  for (const Strike& k : latest) {
    ++f.strikes;
    if (k.typed != k.expected) {
      ++f.errors;
      ++wrong[k.typed];
    } else if (k.ms > 0 && k.ms <= kPauseMs) {
      msSum += k.ms;
      ++msCount;
    }
  }
  f.meanMs = msCount > 0 ? static_cast<uint32_t>(msSum / msCount) : 0;
  f.wrong.assign(wrong.begin(), wrong.end());
  std::stable_sort(f.wrong.begin(), f.wrong.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  return f;
}

std::vector<DayFigures> Store::days(size_t count) const {
  std::vector<DayFigures> out;
  if (count == 0 || !openToRead()) return out;
  // Newest first along the time index, so only the days shown are read,
  // however long the history.
  Statement s = prepare(
      "SELECT when_utc, ended = 'done', keys, errors, seconds FROM lines ORDER BY when_utc DESC");
  if (!s) return out;
  int rc = 0;
  while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
    const int64_t day = dayOf(sqlite3_column_int64(s.get(), 0));
    if (out.empty() || out.back().day != day) {
      if (out.size() == count) break;
      out.push_back(DayFigures{});
      out.back().day = day;
    }
    DayFigures& d = out.back();
    ++d.lines;
    if (sqlite3_column_int(s.get(), 1) != 0) {
      d.keys += static_cast<uint64_t>(sqlite3_column_int64(s.get(), 2));
      d.errors += static_cast<uint64_t>(sqlite3_column_int64(s.get(), 3));
      d.seconds += sqlite3_column_double(s.get(), 4);
    }
  }
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) failWithDatabase("can not read the statistics database");
  for (DayFigures& d : out) {
    d.keysPerMinute = kpmOf(d.keys, d.seconds);
    d.accuracy = accuracyOf(d.keys, d.errors);
  }
  std::reverse(out.begin(), out.end());
  return out;
}

PeriodFigures Store::period(int64_t from, int64_t to) const {
  PeriodFigures p;
  Statement s = prepare(
      "SELECT count(*), coalesce(sum(strikes), 0), coalesce(sum(seconds), 0),"
      " coalesce(sum(CASE WHEN ended = 'done' THEN keys ELSE 0 END), 0),"
      " coalesce(sum(CASE WHEN ended = 'done' THEN errors ELSE 0 END), 0),"
      " coalesce(sum(CASE WHEN ended = 'done' THEN seconds ELSE 0 END), 0)"
      " FROM lines WHERE when_utc >= ? AND when_utc < ?");
  if (!s) return p;
  sqlite3_bind_int64(s.get(), 1, from);
  sqlite3_bind_int64(s.get(), 2, to);
  if (sqlite3_step(s.get()) != SQLITE_ROW) return p;
  p.lines = static_cast<uint64_t>(sqlite3_column_int64(s.get(), 0));
  p.strikes = static_cast<uint64_t>(sqlite3_column_int64(s.get(), 1));
  p.seconds = sqlite3_column_double(s.get(), 2);
  const auto keys = static_cast<uint64_t>(sqlite3_column_int64(s.get(), 3));
  const auto errors = static_cast<uint64_t>(sqlite3_column_int64(s.get(), 4));
  p.keysPerMinute = kpmOf(keys, sqlite3_column_double(s.get(), 5));
  p.accuracy = accuracyOf(keys, errors);
  return p;
}

Totals Store::totals(int64_t nowUtc) const {
  Totals t;
  if (!openToRead()) return t;
  const int64_t week = weekStart(nowUtc);
  // All of it: only the count of lines, keys and seconds, which one quick
  // pass over the lines gives.
  {
    Statement s = prepare("SELECT count(*), total(strikes), total(seconds) FROM lines");
    if (s && sqlite3_step(s.get()) == SQLITE_ROW) {
      t.all.lines = static_cast<uint64_t>(sqlite3_column_int64(s.get(), 0));
      t.all.strikes = static_cast<uint64_t>(sqlite3_column_double(s.get(), 1));
      t.all.seconds = sqlite3_column_double(s.get(), 2);
    }
  }
  t.thisWeek = period(week, INT64_MAX);
  t.weekBefore = period(week - 7 * kDaySeconds, week);
  return t;
}

uint64_t Store::lineCount() const {
  if (!openToRead()) return 0;
  Statement s = prepare("SELECT count(*) FROM lines");
  if (!s || sqlite3_step(s.get()) != SQLITE_ROW) return 0;
  return static_cast<uint64_t>(sqlite3_column_int64(s.get(), 0));
}

bool Store::forEachLine(const std::function<bool(const StoredLine&)>& each) const {
  if (!openToRead()) return !failed();
  Statement l = prepare(
      "SELECT id, when_utc, mode, course_line, keys, errors, seconds, keys_per_minute, accuracy,"
      " wpm, words, ended FROM lines ORDER BY id");
  Statement k = prepare("SELECT expected, typed, ms FROM strikes WHERE line_id = ? ORDER BY seq");
  if (!l || !k) return false;
  StoredLine row;
  int rc = 0;
  while ((rc = sqlite3_step(l.get())) == SQLITE_ROW) {
    row.id = sqlite3_column_int64(l.get(), 0);
    LineRecord& r = row.line;
    r.whenUtc = sqlite3_column_int64(l.get(), 1);
    const unsigned char* mode = sqlite3_column_text(l.get(), 2);
    r.mode = mode != nullptr ? reinterpret_cast<const char*>(mode) : "";
    r.courseLine = sqlite3_column_int(l.get(), 3);
    r.keys = static_cast<uint32_t>(sqlite3_column_int64(l.get(), 4));
    r.errors = static_cast<uint32_t>(sqlite3_column_int64(l.get(), 5));
    r.seconds = sqlite3_column_double(l.get(), 6);
    r.keysPerMinute = static_cast<uint32_t>(sqlite3_column_int64(l.get(), 7));
    r.accuracy = static_cast<uint32_t>(sqlite3_column_int64(l.get(), 8));
    r.wordsPerMinute = static_cast<uint32_t>(sqlite3_column_int64(l.get(), 9));
    r.words = static_cast<uint32_t>(sqlite3_column_int64(l.get(), 10));
    r.end = endOf(sqlite3_column_text(l.get(), 11));
    r.strikes.clear();
    sqlite3_reset(k.get());
    sqlite3_bind_int64(k.get(), 1, row.id);
    int krc = 0;
    while ((krc = sqlite3_step(k.get())) == SQLITE_ROW)
      r.strikes.push_back({static_cast<uint8_t>(sqlite3_column_int(k.get(), 0)),
                           static_cast<uint8_t>(sqlite3_column_int(k.get(), 1)),
                           static_cast<uint32_t>(sqlite3_column_int64(k.get(), 2))});
    if (krc != SQLITE_DONE) {
      failWithDatabase("can not read the statistics database");
      return false;
    }
    if (!each(row)) return true;
  }
  if (rc != SQLITE_DONE) {
    failWithDatabase("can not read the statistics database");
    return false;
  }
  return true;
}

}  // namespace stats
