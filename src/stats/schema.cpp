#include "stats/schema.h"

#include <array>
#include <string>

#include "stats/sql.h"

namespace stats::schema {

namespace {

// A version 4 UUID from SQLite's random bytes.
#define MORVANE_NEW_UUID                                                                        \
  "lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' ||"                    \
  " substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + abs(random()) % 4, 1) ||" \
  " substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))"

struct Step {
  int version;      // the database's version after the step
  const char* sql;  // a script run as a whole
};

constexpr std::array kSteps{
    Step{1,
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
         "  ended TEXT NOT NULL,"        // done, escaped, skipped
         "  strikes INTEGER NOT NULL);"  // how many keys were struck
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
         "CREATE INDEX IF NOT EXISTS lines_by_time ON lines(when_utc, ended, keys, errors, seconds, strikes);"},
    // The settings a person gives once and keeps (the daily goal). The
    // figures of key pairs come from the strikes, as those of keys do.
    Step{2, "CREATE TABLE IF NOT EXISTS settings(name TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID;"},
    // The lines of a class server. Each line gets its UUID when it is
    // stored (a trigger, so the writer stays as it is), the lines already
    // there too; `sent` marks those the server has committed.
    Step{3,
         "ALTER TABLE lines ADD COLUMN uuid TEXT;"
         "ALTER TABLE lines ADD COLUMN sent INTEGER NOT NULL DEFAULT 0;"
         "UPDATE lines SET uuid = " MORVANE_NEW_UUID ";"
         "CREATE UNIQUE INDEX lines_by_uuid ON lines(uuid);"
         "CREATE INDEX lines_unsent ON lines(id) WHERE sent = 0;"
         "CREATE TRIGGER lines_get_uuid AFTER INSERT ON lines WHEN NEW.uuid IS NULL BEGIN"
         "  UPDATE lines SET uuid = " MORVANE_NEW_UUID " WHERE id = NEW.id;"
         " END;"},
};
#undef MORVANE_NEW_UUID

constexpr bool numberedInOrder() {
  for (size_t i = 0; i < kSteps.size(); ++i)
    if (kSteps[i].version != static_cast<int>(i) + 1) return false;
  return true;
}
static_assert(numberedInOrder(), "the steps are numbered 1, 2, 3, ... in the order they run");
static_assert(kSteps.back().version == kSchemaVersion, "kSchemaVersion is the last step's version");

}  // namespace

bool migrate(sqlite3* db, int from, int to) {
  if (from < 0 || to > kSchemaVersion || from > to) return false;
  if (from == to) return true;
  for (const Step& step : kSteps) {
    if (step.version <= from || step.version > to) continue;
    if (!sql::execute(db, step.sql)) return false;
  }
  return sql::execute(db, ("PRAGMA user_version=" + std::to_string(to)).c_str());
}

}  // namespace stats::schema
