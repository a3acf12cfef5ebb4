/*
 * Reads the class server's lines in two ways. The report runs one query that works out the figures
 * per learner and class on the server, then rounds them and sets the flags here. The export
 * streams the lines themselves to a callback, decoding each into one record that is used again for
 * the next. Both pick columns out by number, so a query's column order and the reads that follow
 * it have to change together.
 */
#include "classroom/classreport.h"

#include <algorithm>
#include <optional>

#include "stats/linecodec.h"
#include "stats/store.h"

namespace stats {

namespace {

// Every figure is read along the (learner, class, time) indexes: a row
// costs a few short index scans however long the class's history.
// $1: the class or NULL, $2: the week's start, $3: four weeks ago.
constexpr const char* kReport = R"sql(
WITH RECURSIVE members(learner, class) AS (
  (SELECT learner, class FROM morvane.lines ORDER BY learner, class LIMIT 1)
  UNION ALL
  SELECT n.learner, n.class FROM members m,
    LATERAL (SELECT l.learner, l.class FROM morvane.lines l
             WHERE (l.learner, l.class) > (m.learner, m.class)
             ORDER BY l.learner, l.class LIMIT 1) n
)
SELECT m.learner, m.class,
  (SELECT coalesce(sum(l.seconds), 0) FROM morvane.lines l
    WHERE l.learner = m.learner AND l.class = m.class AND l.when_utc >= $2),
  r.kpm, r.keys, r.errors,
  (SELECT percentile_cont(0.5) WITHIN GROUP (ORDER BY b.keys_per_minute)
    FROM (SELECT l.keys_per_minute FROM morvane.lines l
          WHERE l.learner = m.learner AND l.class = m.class AND l.ended = 'done' AND l.when_utc < $3
          ORDER BY l.when_utc DESC LIMIT 10) b),
  (SELECT l.course_line FROM morvane.lines l
    WHERE l.learner = m.learner AND l.class = m.class AND l.mode = 'course'
    ORDER BY l.when_utc DESC LIMIT 1),
  (SELECT array_agg(k.e ORDER BY k.n DESC, k.e) FROM
     (SELECT e, count(*) AS n FROM
        (SELECT l.expected FROM morvane.lines l
         WHERE l.learner = m.learner AND l.class = m.class AND l.mode = 'drill'
         ORDER BY l.when_utc DESC LIMIT 10) d, unnest(d.expected) e
      WHERE e > 32 GROUP BY e) k),
  (SELECT array_agg(k.e ORDER BY k.rate DESC, k.e) FROM
     (SELECT s.e, count(*) FILTER (WHERE s.e <> s.t)::float8 / count(*) AS rate
      FROM (SELECT l.expected, l.typed FROM morvane.lines l
            WHERE l.learner = m.learner AND l.class = m.class
            ORDER BY l.when_utc DESC LIMIT 20) w, unnest(w.expected, w.typed) AS s(e, t)
      WHERE s.e > 32
      GROUP BY s.e HAVING count(*) >= 5 AND count(*) FILTER (WHERE s.e <> s.t) > 0
      ORDER BY rate DESC, s.e LIMIT 3) k),
  (SELECT max(l.when_utc) FROM morvane.lines l WHERE l.learner = m.learner AND l.class = m.class)
FROM members m
LEFT JOIN LATERAL (
  SELECT percentile_cont(0.5) WITHIN GROUP (ORDER BY x.keys_per_minute) AS kpm,
         sum(x.keys) AS keys, sum(x.errors) AS errors
  FROM (SELECT l.keys_per_minute, l.keys, l.errors FROM morvane.lines l
        WHERE l.learner = m.learner AND l.class = m.class AND l.ended = 'done'
        ORDER BY l.when_utc DESC LIMIT 10) x) r ON true
WHERE $1::text IS NULL OR m.class = $1
ORDER BY m.class, m.learner
)sql";

// Every line the role may read, its strike fields as texts of numbers.
std::string linesQuery() {
  using namespace linecodec;
  // The strike fields come after the fixed columns, in the order of strikeFields();
  // forEachServerLine reads them back by that position.
  std::string strikes;
  for (const StrikeField& f : strikeFields())
    strikes += std::string(", array_to_string(") + f.name + ", ' ')";
  return "SELECT learner, class, id, " + columns(Place::server, true) + strikes +
         " FROM morvane.lines ORDER BY learner, class, when_utc, id";
}

}  // namespace

ClassReport readClassReport(PgConnection& connection, const std::string& className,
                            int64_t nowUtc) {
  ClassReport report;
  const int64_t week = weekStart(nowUtc);
  // An empty name goes as NULL, which the query's WHERE takes as every class. The other two are
  // cut-offs in seconds: the start of the week and 28 days before now.
  const PgParams params = {className.empty() ? std::nullopt : std::optional<std::string>(className),
                           std::to_string(week), std::to_string(nowUtc - 28 * kDaySeconds)};
  PgResult r = connection.exec(kReport, params);
  if (!r.ok()) {
    report.error = connection.error();
    return report;
  }
  for (int i = 0; i < r.rows(); ++i) {
    ClassRow row;
    row.learner = r.text(i, 0);
    row.className = r.text(i, 1);
    row.weekMinutes = r.real(i, 2) / 60.0;
    // The median is NULL when there is no completed line, which hasSpeed keeps apart from a speed
    // of 0. Adding 0.5 before the cast rounds to the nearest whole number: 212.5 becomes 213.
    row.hasSpeed = !r.isNull(i, 3);
    row.medianKpm = static_cast<uint32_t>(r.real(i, 3) + 0.5);
    const long long keys = r.integer(i, 4), errors = r.integer(i, 5);
    // Errors are held to the number of keys, so the difference can not go below zero. The division
    // drops the fraction: 200 keys with 3 errors give 19700 / 200 = 98, and 89.9 per cent counts
    // as 89, under kLowAccuracy.
    row.accuracy =
        keys > 0 ? static_cast<uint32_t>((keys - std::min(keys, errors)) * 100 / keys) : 0;
    row.hasChange = row.hasSpeed && !r.isNull(i, 6);
    // Both medians are rounded and made signed before the subtraction, so a slower learner gets a
    // negative change: 210 now against 225.4 then is 210 - 225 = -15.
    if (row.hasChange)
      row.kpmChange =
          static_cast<int32_t>(row.medianKpm) - static_cast<int32_t>(r.real(i, 6) + 0.5);
    row.courseLine = static_cast<int>(r.integer(i, 7));
    for (const long long k : pgParseNumberArray(r.text(i, 8)))
      row.drillKeys.push_back(static_cast<uint32_t>(k));
    for (const long long k : pgParseNumberArray(r.text(i, 9)))
      row.weakKeys.push_back(static_cast<uint32_t>(k));
    const int64_t last = r.integer(i, 10);
    row.lastDay = dayOf(last);
    // Accuracy means nothing without a completed line, so such a learner is not flagged for it.
    row.lowAccuracy = row.hasSpeed && row.accuracy < kLowAccuracy;
    // The comparison is strict: a latest line exactly seven days old is not idle yet, one a second
    // older is.
    row.idle = last < nowUtc - kIdleDays * kDaySeconds;
    report.rows.push_back(std::move(row));
  }
  report.ok = true;
  return report;
}

bool forEachServerLine(PgConnection& connection, const std::function<bool(const ServerLine&)>& each,
                       std::string& error) {
  static const std::string kLines = linesQuery();
  if (!connection.send(kLines, {}) || !connection.singleRowMode()) {
    error = connection.error();
    return false;
  }
  // One record serves every row, and `each` gets a reference to it: a callback has to copy what it
  // wants to keep.
  ServerLine s;
  bool going = true, ok = true;
  // Every result is read to the end, also after a stop, so the connection
  // is left ready.
  for (PgResult r = connection.nextResult(); r; r = connection.nextResult()) {
    if (!r.ok()) {
      // A failed result makes the whole reading false, though rows before it may already have been
      // handed over. A stop asked for by `each` is no failure and leaves ok true.
      error = r.error();
      ok = false;
      continue;
    }
    if (!going || r.rows() == 0) continue;
    s.learner = r.text(0, 0);
    s.className = r.text(0, 1);
    s.id = r.text(0, 2);
    using namespace linecodec;
    LineRecord& l = s.line;
    // Columns 0 to 2 were read above, so the line's own fields start at 3. What readFields returns
    // is the column where the strike fields begin.
    int column = readFields(Place::server, 3, l, [&](int c, Kind kind) -> Value {
      switch (kind) {
        case Kind::integer:
          return static_cast<int64_t>(r.integer(0, c));
        case Kind::real:
          return r.real(0, c);
        case Kind::text:
          break;
      }
      return r.text(0, c);
    });
    // Each strike field's numbers; a row whose arrays differ in length (the
    // server's check keeps them equal) gives the strikes all of them have.
    std::vector<std::vector<long long>> strikes;
    // Starts at the largest value so that the first array sets it: arrays of 5, 5 and 4 numbers
    // give 4 strikes.
    size_t count = SIZE_MAX;
    for (size_t k = 0; k < strikeFields().size(); ++k) {
      strikes.push_back(pgParseNumberArray(r.text(0, column++)));
      count = std::min(count, strikes.back().size());
    }
    // Assigning fresh strikes drops those of the row before. Without strike fields count is still
    // SIZE_MAX, hence the 0.
    l.strikes.assign(strikes.empty() ? 0 : count, KeyStrike{});
    for (size_t k = 0; k < strikes.size(); ++k)
      for (size_t i = 0; i < count; ++i)
        strikeFields()[k].set(l.strikes[i], static_cast<int64_t>(strikes[k][i]));
    going = each(s);
  }
  return ok;
}

}  // namespace stats
