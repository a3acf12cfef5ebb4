#include "classroom/serverschema.h"

#include <algorithm>
#include <iterator>

namespace stats {

namespace {

// One step of the schema. Each is written to run again on a schema that
// already has it: IF NOT EXISTS, and policies dropped before they are made.
struct ServerStep {
  int version;
  const char* sql;
};

constexpr ServerStep kSteps[] = {
    {1, R"sql(
DO $$
BEGIN
  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'morvane_learner') THEN
    CREATE ROLE morvane_learner NOLOGIN;
  END IF;
  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'morvane_teacher') THEN
    CREATE ROLE morvane_teacher NOLOGIN;
  END IF;
END
$$;
CREATE TABLE IF NOT EXISTS morvane.lines(
  id uuid PRIMARY KEY,
  learner text NOT NULL DEFAULT session_user,
  class text NOT NULL DEFAULT '',
  when_utc bigint NOT NULL,
  mode text NOT NULL,
  course_line integer NOT NULL,
  keys integer NOT NULL,
  errors integer NOT NULL,
  seconds double precision NOT NULL,
  keys_per_minute integer NOT NULL,
  accuracy integer NOT NULL,
  wpm integer NOT NULL,
  words integer NOT NULL,
  ended text NOT NULL,
  expected integer[] NOT NULL,
  typed integer[] NOT NULL,
  ms integer[] NOT NULL,
  received timestamptz NOT NULL DEFAULT now(),
  CHECK (cardinality(expected) = cardinality(typed) AND cardinality(typed) = cardinality(ms)));
CREATE INDEX IF NOT EXISTS lines_by_learner ON morvane.lines(learner, class, when_utc);
CREATE INDEX IF NOT EXISTS lines_by_mode ON morvane.lines(learner, class, mode, when_utc);
ALTER TABLE morvane.lines ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS learner_inserts ON morvane.lines;
CREATE POLICY learner_inserts ON morvane.lines FOR INSERT TO morvane_learner
  WITH CHECK (learner = session_user);
DROP POLICY IF EXISTS learner_reads ON morvane.lines;
CREATE POLICY learner_reads ON morvane.lines FOR SELECT TO morvane_learner
  USING (learner = session_user);
DROP POLICY IF EXISTS teacher_reads ON morvane.lines;
CREATE POLICY teacher_reads ON morvane.lines FOR SELECT TO morvane_teacher USING (true);
REVOKE ALL ON morvane.lines FROM PUBLIC;
GRANT USAGE ON SCHEMA morvane TO morvane_learner, morvane_teacher;
GRANT SELECT, INSERT ON morvane.lines TO morvane_learner;
GRANT SELECT ON morvane.lines TO morvane_teacher;
GRANT SELECT ON morvane.schema_version TO morvane_learner, morvane_teacher;
)sql"},
    // The server's own limits on what a line may hold, so that no learner
    // can put on it what no one typed, whatever program they insert with.
    // NOT VALID: the lines already there stay; every new line is held to
    // them. A line at kTooFastKpm keys a minute or more is kept and marked
    // (too_fast), and counts for no class figure. The time of receipt is
    // the server's own, and a line dated more than a day after it, or
    // before 2000, is refused by the trigger (a CHECK may not read the
    // clock).
    {2, R"sql(
ALTER TABLE morvane.lines DROP CONSTRAINT IF EXISTS lines_figures;
ALTER TABLE morvane.lines ADD CONSTRAINT lines_figures CHECK (
  accuracy BETWEEN 0 AND 100
  AND seconds = seconds AND seconds BETWEEN 0 AND 86400
  AND keys BETWEEN 0 AND 1000
  AND errors BETWEEN 0 AND keys
  AND keys_per_minute >= 0
  AND keys_per_minute <= CASE WHEN seconds > 0 THEN keys * 60 / seconds + 1 ELSE 0 END
  AND wpm >= 0 AND wpm <= keys_per_minute
  AND words BETWEEN 0 AND keys
  AND course_line BETWEEN 0 AND 32767
  AND ended IN ('done', 'escaped', 'skipped')
  AND char_length(mode) BETWEEN 1 AND 16 AND mode ~ '^[a-z]+$'
  AND cardinality(expected) <= 10000
  AND cardinality(expected) = cardinality(typed) AND cardinality(typed) = cardinality(ms)
  AND 0 <= ALL(ms) AND 0 <= ALL(expected) AND 0 <= ALL(typed)
  AND 1114111 >= ALL(expected) AND 1114111 >= ALL(typed)
  AND array_position(expected, NULL) IS NULL AND array_position(typed, NULL) IS NULL
  AND array_position(ms, NULL) IS NULL) NOT VALID;
ALTER TABLE morvane.lines DROP CONSTRAINT IF EXISTS lines_class;
ALTER TABLE morvane.lines ADD CONSTRAINT lines_class CHECK (
  class = '' OR (char_length(class) BETWEEN 1 AND 64
    AND class !~ '[\u0001-\u001f\u007f-\u009f\u061c\u180e\u200b-\u200f\u202a-\u202e\u2060-\u2064\u2066-\u2069\ufeff]'
    AND class !~ '^[ \u00a0\u1680\u2000-\u200a\u202f\u205f\u3000]'
    AND class !~ '[ \u00a0\u1680\u2000-\u200a\u202f\u205f\u3000]$')) NOT VALID;
ALTER TABLE morvane.lines ADD COLUMN IF NOT EXISTS too_fast boolean
  GENERATED ALWAYS AS (keys_per_minute >= 1000) STORED;
CREATE OR REPLACE FUNCTION morvane.line_received() RETURNS trigger
  LANGUAGE plpgsql SET search_path = pg_catalog AS $$
BEGIN
  NEW.received := now();
  IF NEW.when_utc > extract(epoch FROM NEW.received) + 86400
     OR NEW.when_utc < 946684800 THEN
    RAISE EXCEPTION 'the line''s time is outside what the server accepts'
      USING ERRCODE = 'P0001';
  END IF;
  RETURN NEW;
END
$$;
DROP TRIGGER IF EXISTS line_received ON morvane.lines;
CREATE TRIGGER line_received BEFORE INSERT ON morvane.lines
  FOR EACH ROW EXECUTE FUNCTION morvane.line_received();
)sql"},
    // The speed tests, one row a test with its strikes, owned and guarded as
    // the lines are. A timed test lasts at most 600 seconds (5 of slack for
    // the last key); a test of words as long as its typist takes, the strikes
    // as many as a 600-second test at 300 words a minute. Each speed at most
    // what its characters in its seconds give (a hundredth of slack for the
    // rounding), and under the tests' own too-fast limit.
    {3, R"sql(
CREATE TABLE IF NOT EXISTS morvane.tests(
  id uuid PRIMARY KEY,
  learner text NOT NULL DEFAULT session_user,
  class text NOT NULL DEFAULT '',
  when_utc bigint NOT NULL,
  unit text NOT NULL,
  length integer NOT NULL,
  text_kind text NOT NULL,
  seconds double precision NOT NULL,
  net_wpm double precision NOT NULL,
  raw_wpm double precision NOT NULL,
  accuracy double precision NOT NULL,
  consistency double precision NOT NULL,
  correct integer NOT NULL,
  incorrect integer NOT NULL,
  extra integer NOT NULL,
  missed integer NOT NULL,
  expected integer[] NOT NULL,
  typed integer[] NOT NULL,
  ms integer[] NOT NULL,
  received timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT tests_figures CHECK (
    (unit = 'seconds' AND length BETWEEN 10 AND 600 AND seconds <= length + 5
     OR unit = 'words' AND length BETWEEN 10 AND 1000 AND seconds <= 86400)
    AND seconds BETWEEN 0 AND 86400
    AND char_length(text_kind) BETWEEN 1 AND 16 AND text_kind ~ '^[a-z]+$'
    AND accuracy BETWEEN 0 AND 100 AND consistency BETWEEN 0 AND 100
    AND correct >= 0 AND incorrect >= 0 AND extra >= 0 AND missed BETWEEN 0 AND 1000000
    AND correct::bigint + incorrect + extra <= cardinality(typed)
    AND net_wpm >= 0 AND net_wpm < 350 AND raw_wpm >= 0
    AND net_wpm <= CASE WHEN seconds > 0 THEN correct * 12 / seconds + 0.01 ELSE 0 END
    AND raw_wpm <= CASE WHEN seconds > 0 THEN cardinality(typed) * 12 / seconds + 0.01 ELSE 0 END
    AND cardinality(expected) BETWEEN 1 AND 15000
    AND cardinality(expected) = cardinality(typed) AND cardinality(typed) = cardinality(ms)
    AND 0 <= ALL(ms) AND 0 <= ALL(expected) AND 0 <= ALL(typed)
    AND 1114111 >= ALL(expected) AND 1114111 >= ALL(typed)
    AND array_position(expected, NULL) IS NULL AND array_position(typed, NULL) IS NULL
    AND array_position(ms, NULL) IS NULL),
  CONSTRAINT tests_class CHECK (
    class = '' OR (char_length(class) BETWEEN 1 AND 64
      AND class !~ '[\u0001-\u001f\u007f-\u009f\u061c\u180e\u200b-\u200f\u202a-\u202e\u2060-\u2064\u2066-\u2069\ufeff]'
      AND class !~ '^[ \u00a0\u1680\u2000-\u200a\u202f\u205f\u3000]'
      AND class !~ '[ \u00a0\u1680\u2000-\u200a\u202f\u205f\u3000]$')));
CREATE INDEX IF NOT EXISTS tests_by_learner ON morvane.tests(learner, class, when_utc);
DROP TRIGGER IF EXISTS test_received ON morvane.tests;
CREATE TRIGGER test_received BEFORE INSERT ON morvane.tests
  FOR EACH ROW EXECUTE FUNCTION morvane.line_received();
ALTER TABLE morvane.tests ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS learner_inserts ON morvane.tests;
CREATE POLICY learner_inserts ON morvane.tests FOR INSERT TO morvane_learner
  WITH CHECK (learner = session_user);
DROP POLICY IF EXISTS learner_reads ON morvane.tests;
CREATE POLICY learner_reads ON morvane.tests FOR SELECT TO morvane_learner
  USING (learner = session_user);
DROP POLICY IF EXISTS teacher_reads ON morvane.tests;
CREATE POLICY teacher_reads ON morvane.tests FOR SELECT TO morvane_teacher USING (true);
REVOKE ALL ON morvane.tests FROM PUBLIC;
GRANT SELECT, INSERT ON morvane.tests TO morvane_learner;
GRANT SELECT ON morvane.tests TO morvane_teacher;
)sql"},
    // A line's arrival is told to every session listening on morvane_lines,
    // whatever its role: the notice carries nothing (no learner, no class),
    // and a board that hears it reads again under its own row-level
    // security. One notice a statement, so a batch of lines is one; the
    // server delivers it at the commit and folds a transaction's notices
    // into one. The index gives a day's lines without reading the history.
    {4, R"sql(
CREATE OR REPLACE FUNCTION morvane.line_arrived() RETURNS trigger
  LANGUAGE plpgsql SET search_path = pg_catalog AS $$
BEGIN
  PERFORM pg_notify('morvane_lines', '');
  RETURN NULL;
END
$$;
DROP TRIGGER IF EXISTS line_arrived ON morvane.lines;
CREATE TRIGGER line_arrived AFTER INSERT ON morvane.lines
  FOR EACH STATEMENT EXECUTE FUNCTION morvane.line_arrived();
CREATE INDEX IF NOT EXISTS lines_by_time ON morvane.lines(when_utc);
)sql"},
};

constexpr const char* kVersionTable = R"sql(
CREATE SCHEMA IF NOT EXISTS morvane;
CREATE TABLE IF NOT EXISTS morvane.schema_version(version integer NOT NULL);
)sql";

}  // namespace

int serverSchemaVersion() { return std::prev(std::end(kSteps))->version; }

int serverVersion(PgConnection& connection, std::string& error) {
  PgResult r = connection.exec(
      "SELECT CASE WHEN to_regclass('morvane.schema_version') IS NULL THEN 0"
      " ELSE (SELECT coalesce(max(version), 0) FROM morvane.schema_version) END");
  if (!r.ok() || r.rows() != 1) {
    error = connection.error();
    return -1;
  }
  return static_cast<int>(r.integer(0, 0));
}

ServerSetup setUpServer(PgConnection& connection, int toVersion) {
  ServerSetup result;
  const auto failed = [&](const std::string& what) {
    result.error = what.empty() ? connection.error() : what;
    connection.exec("ROLLBACK");
    return result;
  };
  if (!connection.exec("BEGIN").ok()) return failed({});
  // Two set-ups at once take turns.
  if (!connection.exec("SELECT pg_advisory_xact_lock(hashtext('morvane schema'))").ok())
    return failed({});
  if (!connection.script(kVersionTable).ok()) return failed({});
  std::string error;
  result.fromVersion = serverVersion(connection, error);
  if (result.fromVersion < 0) return failed(error);
  if (result.fromVersion > serverSchemaVersion())
    return failed("the server's schema was made by a newer version of morvane (version " +
                  std::to_string(result.fromVersion) + ")");
  for (const ServerStep& step : kSteps)
    if (step.version > result.fromVersion && step.version <= toVersion &&
        !connection.script(step.sql).ok())
      return failed({});
  if (!connection.exec("DELETE FROM morvane.schema_version").ok() ||
      !connection
           .exec("INSERT INTO morvane.schema_version(version) VALUES($1)",
                 {std::to_string(std::max(toVersion, result.fromVersion))})
           .ok())
    return failed({});
  if (!connection.exec("COMMIT").ok()) return failed({});
  result.ok = true;
  result.toVersion = std::max(toVersion, result.fromVersion);
  return result;
}

}  // namespace stats
