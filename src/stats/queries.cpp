// What the statistics screen, the export and the drill read from the store.
// Reading never makes a database, also in a tutor's store.
#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>

#include "base/cp437.h"
#include "stats/failures.h"
#include "stats/linecodec.h"
#include "stats/store.h"

namespace stats {

using failures::kCannotRead;

namespace {

uint32_t kpmOf(uint64_t keys, double seconds) {
  if (!(seconds > 0)) return 0;
  const double v = static_cast<double>(keys) * 60.0 / seconds;
  return v >= 4294967295.0 ? 4294967295u : static_cast<uint32_t>(v);
}

// Rounds down: 1 error in 30 keys gives 29 * 100 / 30 = 96. More errors than keys count as none
// right, so that the unsigned subtraction can not wrap.
uint32_t accuracyOf(uint64_t keys, uint64_t errors) {
  if (keys == 0) return 0;
  const uint64_t right = errors >= keys ? 0 : keys - errors;
  return static_cast<uint32_t>(right * 100 / keys);
}

// A count as a damaged database may hold it: below 0 is none.
uint64_t countOf(int64_t stored) { return stored > 0 ? static_cast<uint64_t>(stored) : 0; }

// A count summed as a real (SQLite's total()): none below 0 or for no
// number, at most what 64 bits hold.
uint64_t countOf(double stored) {
  if (!(stored > 0)) return 0;
  return stored >= 18446744073709549568.0 ? UINT64_MAX : static_cast<uint64_t>(stored);
}

// Seconds as a damaged database may hold them: none below 0 or for no
// number, and at most 10^18 (a figure any 64-bit count holds).
double secondsOf(double stored) {
  if (!(stored > 0)) return 0;
  return std::min(stored, 1e18);
}

}  // namespace

char32_t Store::characterOf(int stored) const {
  return linecodec::storedCharacter(stored, cp437Codes_);
}

// The way back from characterOf, for looking a character up in the strikes. One that code page 437
// lacks becomes -1, which is no character's code, so the lookup does not land on another
// character's strikes.
int64_t Store::storedOf(char32_t c) const {
  if (!cp437Codes_ || c < 128) return static_cast<int64_t>(c);
  const std::optional<uint8_t> code = cp437::fromUnicode(c);
  return code ? *code : -1;
}

std::vector<KeyStrike> Store::recentStrikes(size_t limit) const {
  std::vector<KeyStrike> out;
  if (limit == 0 || !openToRead()) return out;
  const std::string text = "SELECT " + linecodec::strikeColumns() +
                           " FROM strikes ORDER BY line_id DESC, seq DESC LIMIT ?";
  Statement s = prepare(text.c_str());
  if (!s) return out;
  s.bindAll(std::min<size_t>(limit, INT64_MAX));
  while (s.step()) out.push_back(linecodec::readStrike(s, 0, cp437Codes_));
  std::reverse(out.begin(), out.end());
  return out;
}

// Figures over the latest `window` strikes of several characters taken together as one key. With a
// window of 3 and two characters, up to 6 strikes are read and the newest 3 of them are counted.
KeyFigures Store::keyFigures(const std::vector<char32_t>& characters, size_t window) const {
  KeyFigures f;
  if (window == 0 || characters.empty() || !openToRead()) return f;
  struct Strike {
    int64_t line, seq;
    char32_t expected, typed;
    uint32_t ms;
  };
  std::vector<Strike> latest;
  Statement s = prepare(
      "SELECT line_id, seq, typed, ms FROM strikes WHERE expected = :expected "
      "ORDER BY line_id DESC, seq DESC LIMIT :window");
  if (!s) return f;
  std::vector<char32_t> seen;
  for (char32_t c : characters) {
    // A character given twice would bring the same strikes twice and count them double.
    if (c == 0 || std::find(seen.begin(), seen.end(), c) != seen.end()) continue;
    seen.push_back(c);
    // SQLite takes no new bindings on a statement that has been stepped until it is reset.
    s.reset();
    s.bind(":expected", storedOf(c)).bind(":window", window);
    while (s.step())
      latest.push_back({s.int64(0), s.int64(1), c, characterOf(s.integer(2)),
                        static_cast<uint32_t>(s.int64(3))});
  }
  // Each character brought its own latest strikes; the key's are the latest
  // of them all.
  std::sort(latest.begin(), latest.end(), [](const Strike& a, const Strike& b) {
    // A strike's age is its line first and its place in the line second, the same order as in the
    // query.
    return a.line != b.line ? a.line > b.line : a.seq > b.seq;
  });
  if (latest.size() > window) latest.resize(window);
  std::map<char32_t, uint32_t> wrong;
  uint64_t msSum = 0, msCount = 0;
  for (const Strike& k : latest) {
    ++f.strikes;
    if (k.typed != k.expected) {
      ++f.errors;
      ++wrong[k.typed];
    } else if (k.ms > 0 && k.ms <= kPauseMs) {
      // The mean speed comes from right strikes alone, and from those no longer than kPauseMs, so
      // one long pause does not spoil it. Strikes left out here still count in f.strikes.
      msSum += k.ms;
      ++msCount;
    }
  }
  f.meanMs = msCount > 0 ? static_cast<uint32_t>(msSum / msCount) : 0;
  f.wrong.assign(wrong.begin(), wrong.end());
  // The map gave the wrong characters in code point order; a stable sort keeps that order among
  // those typed equally often.
  std::stable_sort(f.wrong.begin(), f.wrong.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  return f;
}

std::vector<DayFigures> Store::days(size_t count, int64_t nowUtc) const {
  std::vector<DayFigures> out;
  if (count == 0 || !openToRead()) return out;
  // Newest first along the time index, so only the days shown are read,
  // however long the history.
  Statement s = prepare(
      "SELECT when_utc, ended = 'done', keys, errors, seconds FROM lines WHERE when_utc <= ?"
      " ORDER BY when_utc DESC");
  if (!s) return out;
  s.bindAll(nowUtc);
  bool full = false;
  while (s.step()) {
    const int64_t day = dayOf(s.int64(0));
    if (out.empty() || out.back().day != day) {
      if (out.size() == count) {
        full = true;
        break;
      }
      out.push_back(DayFigures{});
      out.back().day = day;
    }
    DayFigures& d = out.back();
    ++d.lines;
    if (s.integer(1) != 0) {
      d.keys += countOf(s.int64(2));
      d.errors += countOf(s.int64(3));
      d.seconds = secondsOf(d.seconds + secondsOf(s.real(4)));
    }
  }
  if (!full && !s.ranToEnd()) failWithDatabase(kCannotRead);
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
      "SELECT count(*), total(strikes), total(seconds),"
      " total(CASE WHEN ended = 'done' THEN keys ELSE 0 END),"
      " total(CASE WHEN ended = 'done' THEN errors ELSE 0 END),"
      " total(CASE WHEN ended = 'done' THEN seconds ELSE 0 END)"
      " FROM lines WHERE when_utc >= :from AND when_utc < :to");
  if (!s) return p;
  if (!s.bind(":from", from).bind(":to", to).step()) return p;
  p.lines = countOf(s.int64(0));
  p.strikes = countOf(s.real(1));
  p.seconds = secondsOf(s.real(2));
  uint64_t keys = countOf(s.real(3));
  uint64_t errors = countOf(s.real(4));
  p.keysPerMinute = kpmOf(keys, secondsOf(s.real(5)));
  // The accuracy counts a line given up too, by the keys struck in it and
  // those struck wrongly, as the export scores it; its speed does not.
  Statement given = prepare(
      "SELECT count(*), total(s.typed <> s.expected) FROM lines l"
      " JOIN strikes s ON s.line_id = l.id"
      " WHERE l.when_utc >= :from AND l.when_utc < :to AND l.ended <> 'done'");
  if (!given) return p;
  if (!given.bind(":from", from).bind(":to", to).step()) return p;
  keys += countOf(given.int64(0));
  errors += countOf(given.real(1));
  p.accuracy = accuracyOf(keys, errors);
  p.scoredKeys = keys;
  return p;
}

Totals Store::totals(int64_t nowUtc) const {
  Totals t;
  if (!openToRead()) return t;
  const int64_t week = weekStart(nowUtc);
  // All of it: only the count of lines, keys and seconds, from the days
  // table (or one pass over the lines of an older database read as it is).
  {
    Statement s =
        prepare(dayTotals_ ? "SELECT total(lines), total(strikes), total(seconds) FROM days"
                           : "SELECT count(*), total(strikes), total(seconds) FROM lines");
    if (s && s.step()) {
      t.all.lines = countOf(s.real(0));
      t.all.strikes = countOf(s.real(1));
      t.all.seconds = secondsOf(s.real(2));
    }
  }
  // A line dated after now (a clock set wrong for a while) is in no week.
  t.thisWeek = period(week, nowUtc == INT64_MAX ? nowUtc : nowUtc + 1);
  t.weekBefore = period(week - 7 * kDaySeconds, week);
  return t;
}

uint64_t Store::lineCount() const {
  if (!openToRead()) return 0;
  Statement s =
      prepare(dayTotals_ ? "SELECT total(lines) FROM days" : "SELECT count(*) FROM lines");
  if (!s || !s.step()) return 0;
  return countOf(s.real(0));
}

bool Store::forEachLine(const std::function<bool(const StoredLine&)>& each) const {
  if (!openToRead()) return !failed();
  const std::string lines =
      "SELECT id, " + linecodec::columns(linecodec::Place::local, true) + " FROM lines ORDER BY id";
  const std::string strikes =
      "SELECT " + linecodec::strikeColumns() + " FROM strikes WHERE line_id = ? ORDER BY seq";
  Statement l = prepare(lines.c_str());
  Statement k = prepare(strikes.c_str());
  if (!l || !k) return false;
  StoredLine row;
  while (l.step()) {
    row.id = l.int64(0);
    LineRecord& r = row.line;
    linecodec::readLine(l, 1, r);
    r.strikes.clear();
    k.bindAll(row.id);
    while (k.step()) r.strikes.push_back(linecodec::readStrike(k, 0, cp437Codes_));
    if (!k.ranToEnd()) {
      failWithDatabase(kCannotRead);
      return false;
    }
    if (!each(row)) return true;
  }
  if (!l.ranToEnd()) {
    failWithDatabase(kCannotRead);
    return false;
  }
  return true;
}

}  // namespace stats
