// The store's summaries, read from what is kept up as lines are stored rather
// than from every line: the daily goal kept in the settings, the practised
// days behind the streak, the best and last line and the weakest key pairs.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "stats/failures.h"
#include "stats/store.h"

namespace stats {

namespace {
constexpr const char* kGoalName = "goal_minutes";
}  // namespace

int Store::goalMinutes() const {
  if (!openToRead()) return kDefaultGoalMinutes;
  // A database of the version before the settings has no goal yet; a read
  // never migrates it.
  Statement has =
      prepare("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'settings'");
  if (!has || !has.step() || has.integer(0) == 0) return kDefaultGoalMinutes;
  Statement s = prepare("SELECT value FROM settings WHERE name = ?");
  if (!s) return kDefaultGoalMinutes;
  s.bindAll(kGoalName);
  if (!s.step()) return kDefaultGoalMinutes;
  const int64_t v = s.int64(0);
  // A value out of range (another program's doing) is not believed.
  return v >= kLeastGoalMinutes && v <= kMostGoalMinutes ? static_cast<int>(v)
                                                         : kDefaultGoalMinutes;
}

bool Store::setGoalMinutes(int minutes) {
  if (access_ != Access::write || failed()) return false;
  if (minutes < kLeastGoalMinutes || minutes > kMostGoalMinutes) return false;
  try {
    if (!open()) return false;
    Statement s = prepare("INSERT OR REPLACE INTO settings(name, value) VALUES(?, ?)");
    if (!s) return false;
    if (!s.bindAll(kGoalName, minutes).run()) {
      failWithDatabase(failures::kCannotWrite);
      return false;
    }
    return true;
  } catch (...) {
    fail("out of memory");
    return false;
  }
}

GoalFigures Store::goal(int64_t nowUtc) const {
  const int minutes = goalMinutes();
  const int64_t today = dayOf(nowUtc);
  std::vector<DaySeconds> practised;
  if (openToRead()) {
    // Newest first, and only as far back as the streak goes: the drill asks
    // before every line. Each day's seconds come from the days table, or,
    // in a database of an older version read as it is, from its lines
    // along the time index.
    Statement s =
        prepare(dayTotals_ ? "SELECT day, seconds FROM days ORDER BY day DESC"
                           : "SELECT when_utc, seconds FROM lines ORDER BY when_utc DESC");
    if (s) {
      const double goalSeconds = 60.0 * minutes;
      auto endsTheStreak = [&](const DaySeconds& d) {
        return d.day < today && d.seconds < goalSeconds;
      };
      bool stopped = false;
      while (s.step()) {
        const int64_t day = dayTotals_ ? s.int64(0) : dayOf(s.int64(0));
        if (day > today) continue;
        if (practised.empty() || practised.back().day != day) {
          // The day before is complete: a day short of its goal, or a day
          // missed between, and the days further back cannot count.
          if (!practised.empty() &&
              (endsTheStreak(practised.back()) || day < practised.back().day - 1)) {
            stopped = true;
            break;
          }
          practised.push_back({day, 0});
        }
        // A day's seconds that no practice gives (below 0, infinite) count
        // as none, so that +inf and -inf never make it no number at all.
        const double seconds = s.real(1);
        if (seconds > 0 && seconds <= 1e18) practised.back().seconds += seconds;
      }
      if (!stopped && !s.ranToEnd()) failWithDatabase(failures::kCannotRead);
    }
  }
  return goalFigures(practised, minutes, today);
}

std::vector<PairFigures> Store::weakestPairs(size_t count, size_t window, uint32_t least) const {
  std::vector<PairFigures> pairs;
  if (count == 0 || !openToRead()) return pairs;
  // The latest strikes, each with the strike before it in its line.
  Statement s = prepare(
      "WITH recent AS (SELECT line_id, seq, expected, typed, ms FROM strikes"
      "                ORDER BY line_id DESC, seq DESC LIMIT ?)"
      " SELECT a.expected, b.expected, count(*), sum(b.typed <> b.expected),"
      "  coalesce(avg(CASE WHEN b.typed = b.expected AND b.ms > 0 AND b.ms <= ? THEN b.ms END), 0)"
      " FROM recent b JOIN strikes a ON a.line_id = b.line_id AND a.seq = b.seq - 1"
      " WHERE a.typed = a.expected AND a.expected > 32 AND b.expected > 32 AND b.typed >= 32"
      " GROUP BY a.expected, b.expected HAVING count(*) >= ?");
  if (!s) return pairs;
  s.bindAll(std::min<size_t>(window, INT64_MAX), kPauseMs, least);
  while (s.step()) {
    PairFigures p;
    p.first = static_cast<uint8_t>(s.integer(0));
    p.second = static_cast<uint8_t>(s.integer(1));
    p.strikes = static_cast<uint32_t>(s.int64(2));
    p.errors = static_cast<uint32_t>(s.int64(3));
    p.meanMs = static_cast<uint32_t>(s.real(4));
    pairs.push_back(p);
  }
  if (!s.ranToEnd()) failWithDatabase(failures::kCannotRead);
  std::stable_sort(pairs.begin(), pairs.end(), [](const PairFigures& a, const PairFigures& b) {
    const uint64_t ea = uint64_t{a.errors} * b.strikes, eb = uint64_t{b.errors} * a.strikes;
    if (ea != eb) return ea > eb;
    if (a.meanMs != b.meanMs) return a.meanMs > b.meanMs;
    return std::pair(a.first, a.second) < std::pair(b.first, b.second);
  });
  if (pairs.size() > count) pairs.resize(count);
  return pairs;
}

namespace {

// A line's figure as a damaged database may hold it, within what a line can
// score: a speed of 0 to 2^32 - 1 keys a minute, an accuracy of 0 to 100.
uint32_t speedOf(int64_t stored) {
  return static_cast<uint32_t>(std::clamp<int64_t>(stored, 0, UINT32_MAX));
}
uint32_t accuracyOf(int64_t stored) {
  return static_cast<uint32_t>(std::clamp<int64_t>(stored, 0, 100));
}

}  // namespace

LineBests Store::lineBests() const {
  LineBests b;
  if (!openToRead()) return b;
  // Each from the top of its index (a database of an older version, read
  // and not yet brought up to date, has none: then by a scan).
  // A line too fast to be typed is no best. The speed is a range on the
  // speed's index; for the accuracy its unary + keeps the planner off that
  // index, which it would take for the range and then sort every line by.
  auto best = [&](const char* column, const char* tooFast) -> std::optional<int64_t> {
    const std::string query = std::string("SELECT ") + column +
                              " FROM lines WHERE ended = 'done' AND keys >= ? AND " + tooFast +
                              " < ? ORDER BY " + column + " DESC LIMIT 1";
    Statement s = prepare(query.c_str());
    if (!s || !s.bindAll(kBestLineKeys, kTooFastKpm).step()) return std::nullopt;
    return s.int64(0);
  };
  const std::optional<int64_t> speed = best("keys_per_minute", "keys_per_minute");
  const std::optional<int64_t> accuracy = best("accuracy", "+keys_per_minute");
  if (!speed || !accuracy) return b;
  b.any = true;
  b.bestKeysPerMinute = speedOf(*speed);
  b.bestAccuracy = accuracyOf(*accuracy);
  // The latest time along the time index, then the last line of it: an
  // ORDER BY of both would sort every line.
  Statement last = prepare(
      "SELECT keys_per_minute, accuracy FROM lines WHERE ended = 'done' AND keys >= ?1 AND "
      "when_utc ="
      " (SELECT when_utc FROM lines WHERE ended = 'done' AND keys >= ?1 ORDER BY when_utc DESC "
      "LIMIT 1)"
      " ORDER BY id DESC LIMIT 1");
  if (last && last.bindAll(kBestLineKeys).step()) {
    b.lastKeysPerMinute = speedOf(last.int64(0));
    b.lastAccuracy = accuracyOf(last.int64(1));
  }
  return b;
}

LineSpeeds Store::lineSpeeds(const std::string& mode, size_t latest) const {
  LineSpeeds speeds;
  if (!openToRead()) return speeds;
  Statement best = prepare("SELECT max(wpm) FROM lines WHERE mode = ? AND ended = 'done'");
  if (!best || !best.bindAll(mode).step() || best.text(0).empty()) return speeds;
  speeds.best = best.real(0);
  Statement recent =
      prepare("SELECT wpm FROM lines WHERE mode = ? AND ended = 'done' ORDER BY id DESC LIMIT ?");
  if (!recent) return speeds;
  recent.bindAll(mode, static_cast<int64_t>(latest));
  double sum = 0;
  size_t count = 0;
  while (recent.step()) {
    if (count == 0) speeds.last = recent.real(0);
    sum += recent.real(0);
    ++count;
  }
  if (count > 0) speeds.average = sum / static_cast<double>(count);
  return speeds;
}

}  // namespace stats
