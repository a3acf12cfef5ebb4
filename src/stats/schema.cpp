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

// The UTC day of a time, floored: SQLite's division truncates towards 0.
#define MORVANE_DAY_OF(t) "(" t " / 86400 - (" t " % 86400 < 0))"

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
         "CREATE INDEX IF NOT EXISTS lines_by_time ON lines(when_utc, ended, keys, errors, "
         "seconds, strikes);"},
    // The settings a person gives once and keeps (the daily goal). The
    // figures of key pairs come from the strikes, as those of keys do.
    Step{2,
         "CREATE TABLE IF NOT EXISTS settings(name TEXT PRIMARY KEY, value INTEGER NOT NULL) "
         "WITHOUT ROWID;"},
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
    // The characters of the strikes become code points: versions 1 to 3 kept
    // the code page 437 codes of 128..255. One statement turns each row from its
    // old values, so a code point that is itself 128..255 (ß, 225 as a code
    // and 223 as a code point) is never turned twice.
    Step{
        4,
        "CREATE TEMP TABLE cp437(code INTEGER PRIMARY KEY, point INTEGER NOT NULL);"
        "INSERT INTO cp437 VALUES"
        "(128,199),(129,252),(130,233),(131,226),(132,228),(133,224),(134,229),(135,231),(136,234),"
        "(137,235),(138,232),(139,239),(140,238),(141,236),(142,196),(143,197),(144,201),(145,230),"
        "(146,198),(147,244),(148,246),(149,242),(150,251),(151,249),(152,255),(153,214),(154,220),"
        "(155,162),(156,163),(157,165),(158,8359),(159,402),(160,225),(161,237),(162,243),"
        "(163,250),(164,241),(165,209),(166,170),(167,186),(168,191),(169,8976),(170,172),"
        "(171,189),(172,188),(173,161),(174,171),(175,187),(176,9617),(177,9618),(178,9619),"
        "(179,9474),(180,9508),(181,9569),(182,9570),(183,9558),(184,9557),(185,9571),(186,9553),"
        "(187,9559),(188,9565),(189,9564),(190,9563),(191,9488),(192,9492),(193,9524),(194,9516),"
        "(195,9500),(196,9472),(197,9532),(198,9566),(199,9567),(200,9562),(201,9556),(202,9577),"
        "(203,9574),(204,9568),(205,9552),(206,9580),(207,9575),(208,9576),(209,9572),(210,9573),"
        "(211,9561),(212,9560),(213,9554),(214,9555),(215,9579),(216,9578),(217,9496),(218,9484),"
        "(219,9608),(220,9604),(221,9612),(222,9616),(223,9600),(224,945),(225,223),(226,915),"
        "(227,960),(228,931),(229,963),(230,181),(231,964),(232,934),(233,920),(234,937),(235,948),"
        "(236,8734),(237,966),(238,949),(239,8745),(240,8801),(241,177),(242,8805),(243,8804),"
        "(244,8992),(245,8993),(246,247),(247,8776),(248,176),(249,8729),(250,183),(251,8730),"
        "(252,8319),(253,178),(254,9632),(255,160);"
        "UPDATE strikes SET"
        "  expected = coalesce((SELECT point FROM cp437 WHERE code = expected), expected),"
        "  typed = coalesce((SELECT point FROM cp437 WHERE code = typed), typed)"
        "  WHERE expected BETWEEN 128 AND 255 OR typed BETWEEN 128 AND 255;"
        "DROP TABLE cp437;"},
    // For the statistics screen and the drill's goal row, which otherwise
    // read every line: the best line's speed and accuracy from the top of
    // an index, and each day's lines, keys and seconds (UTC days, as
    // calendar.cpp counts them, floored before 1970 too) from a table the
    // lines keep up as they come. A value no line can have (seconds that
    // are infinite or below 0, strikes beyond a line's 1024, a time that is
    // no whole number) counts as none, so that a damaged line never stops
    // the step: +inf and -inf seconds on one day would sum to no number.
    Step{
        5,
        "CREATE INDEX IF NOT EXISTS lines_by_speed ON lines(keys_per_minute, ended, keys);"
        "CREATE INDEX IF NOT EXISTS lines_by_accuracy ON lines(accuracy, ended, keys);"
        "CREATE TABLE days(day INTEGER PRIMARY KEY, lines INTEGER NOT NULL, strikes INTEGER NOT "
        "NULL,"
        "  seconds REAL NOT NULL);"
        "INSERT INTO days SELECT CAST(" MORVANE_DAY_OF(
            "when_utc") " AS INTEGER), count(*),"
                        "  coalesce(sum(CASE WHEN strikes BETWEEN 0 AND 1024 THEN strikes END), 0),"
                        "  total(CASE WHEN seconds BETWEEN 0 AND 1e300 THEN seconds END)"
                        " FROM lines GROUP BY 1;"
                        "CREATE TRIGGER lines_count_day AFTER INSERT ON lines BEGIN"
                        "  INSERT INTO days(day, lines, strikes, seconds)"
                        "  VALUES(" MORVANE_DAY_OF(
                            "NEW.when_utc") ", 1, NEW.strikes, NEW.seconds)"
                                            "  ON CONFLICT(day) DO UPDATE SET lines = lines + 1, "
                                            "strikes = strikes + excluded.strikes,"
                                            "  seconds = seconds + excluded.seconds;"
                                            " END;"},
    // Each line keeps whose it is and where it goes from the moment it is
    // stored: the learner and the server a run with a class server signs in
    // as and to, and its class (NULL for none). Lines stored before carry
    // none of them. `refused` is why the server refused a line, which then
    // waits no more; a line that lost its id gets one.
    Step{6,
         "ALTER TABLE lines ADD COLUMN learner TEXT;"
         "ALTER TABLE lines ADD COLUMN server TEXT;"
         "ALTER TABLE lines ADD COLUMN class TEXT;"
         "ALTER TABLE lines ADD COLUMN refused TEXT;"
         "UPDATE lines SET uuid = " MORVANE_NEW_UUID " WHERE uuid IS NULL;"},
    // The speed tests, one row a test, its strikes packed (speedtests.h);
    // the best and the latest of a kind read along one index.
    Step{7,
         "CREATE TABLE IF NOT EXISTS tests("
         "  id INTEGER PRIMARY KEY,"
         "  when_utc INTEGER NOT NULL,"
         "  unit TEXT NOT NULL,"  // seconds, words
         "  length INTEGER NOT NULL,"
         "  text TEXT NOT NULL,"  // words, sample, ...
         "  seconds REAL NOT NULL,"
         "  net_wpm REAL NOT NULL,"
         "  raw_wpm REAL NOT NULL,"
         "  accuracy REAL NOT NULL,"
         "  consistency REAL NOT NULL,"
         "  correct INTEGER NOT NULL,"
         "  incorrect INTEGER NOT NULL,"
         "  extra INTEGER NOT NULL,"
         "  missed INTEGER NOT NULL,"
         "  strikes BLOB NOT NULL,"
         "  uuid TEXT,"
         "  sent INTEGER NOT NULL DEFAULT 0);"
         "CREATE INDEX IF NOT EXISTS tests_by_kind ON tests(unit, length, text, when_utc, "
         "net_wpm);"
         "CREATE TRIGGER tests_get_uuid AFTER INSERT ON tests WHEN NEW.uuid IS NULL BEGIN"
         "  UPDATE tests SET uuid = " MORVANE_NEW_UUID " WHERE id = NEW.id;"
         " END;"},
    // Each test keeps whose it is and where it goes, as each line does: the
    // learner, server and class of the run that stored it (none for a test
    // stored before, which goes with the next run that has a server), and
    // why the server refused it.
    Step{8,
         "ALTER TABLE tests ADD COLUMN learner TEXT;"
         "ALTER TABLE tests ADD COLUMN server TEXT;"
         "ALTER TABLE tests ADD COLUMN class TEXT;"
         "ALTER TABLE tests ADD COLUMN refused TEXT;"
         "UPDATE tests SET uuid = " MORVANE_NEW_UUID " WHERE uuid IS NULL;"
         "CREATE INDEX tests_unsent ON tests(id) WHERE sent = 0;"},
    // The results of exams, one row a result, its strikes packed as a
    // test's: which exam of the server (its number, title and minutes), when
    // it started, whose it is and where it goes, and whether the server has
    // it or refused it. A learner hands in a result or two an exam, a few a
    // term: the table needs no index of its own.
    Step{9,
         "CREATE TABLE IF NOT EXISTS exam_results("
         "  id INTEGER PRIMARY KEY,"
         "  exam INTEGER NOT NULL,"
         "  title TEXT NOT NULL,"
         "  minutes INTEGER NOT NULL,"
         "  when_utc INTEGER NOT NULL,"
         "  seconds REAL NOT NULL,"
         "  net_wpm REAL NOT NULL,"
         "  raw_wpm REAL NOT NULL,"
         "  accuracy REAL NOT NULL,"
         "  consistency REAL NOT NULL,"
         "  correct INTEGER NOT NULL,"
         "  incorrect INTEGER NOT NULL,"
         "  extra INTEGER NOT NULL,"
         "  missed INTEGER NOT NULL,"
         "  strikes BLOB NOT NULL,"
         "  uuid TEXT,"
         "  sent INTEGER NOT NULL DEFAULT 0,"
         "  learner TEXT,"
         "  server TEXT,"
         "  class TEXT,"
         "  refused TEXT);"
         "CREATE TRIGGER exam_results_get_uuid AFTER INSERT ON exam_results WHEN NEW.uuid IS NULL"
         " BEGIN"
         "  UPDATE exam_results SET uuid = " MORVANE_NEW_UUID " WHERE id = NEW.id;"
         " END;"},
};
#undef MORVANE_NEW_UUID
#undef MORVANE_DAY_OF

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
