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
    // Exams a teacher sets a class, and the one result each learner hands
    // in. An exam's text is its lines joined by "\n", each a line of the
    // screen, at most what 60 minutes at 300 words a minute could type; its
    // texts are read by learners only while it is open. A result is held to
    // what its exam's length can hold (checked by the trigger, which knows
    // the exam): taken while the exam is open, taken as late when it was
    // started before the exam closed and arrives within the exam's length
    // and 5 minutes after, refused as "late" otherwise. Nobody changes or
    // removes a result.
    {4, R"sql(
CREATE TABLE IF NOT EXISTS morvane.exams(
  id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  class text NOT NULL,
  title text NOT NULL,
  minutes integer NOT NULL CHECK (minutes BETWEEN 1 AND 60),
  body text NOT NULL,
  opens timestamptz NOT NULL,
  closes timestamptz NOT NULL,
  teacher text NOT NULL DEFAULT session_user,
  created timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT exams_times CHECK (closes > opens),
  CONSTRAINT exams_title CHECK (
    char_length(title) BETWEEN 1 AND 60
    AND title !~ '[\u0001-\u001f\u007f-\u009f\u061c\u180e\u200b-\u200f\u202a-\u202e\u2060-\u2064\u2066-\u2069\ufeff]'),
  CONSTRAINT exams_body CHECK (
    char_length(body) BETWEEN 1 AND 90000
    AND body !~ '[^\n]{79}'
    AND body ~ '\S'
    AND body !~ '[\u0001-\u0009\u000b-\u001f\u007f-\u009f\u061c\u180e\u200b-\u200f\u202a-\u202e\u2060-\u2064\u2066-\u2069\ufeff]'),
  CONSTRAINT exams_class CHECK (
    char_length(class) BETWEEN 1 AND 64
    AND class !~ '[\u0001-\u001f\u007f-\u009f\u061c\u180e\u200b-\u200f\u202a-\u202e\u2060-\u2064\u2066-\u2069\ufeff]'
    AND class !~ '^[ \u00a0\u1680\u2000-\u200a\u202f\u205f\u3000]'
    AND class !~ '[ \u00a0\u1680\u2000-\u200a\u202f\u205f\u3000]$'));
CREATE INDEX IF NOT EXISTS exams_by_class ON morvane.exams(class, opens);
CREATE TABLE IF NOT EXISTS morvane.exam_results(
  id uuid PRIMARY KEY,
  exam bigint NOT NULL REFERENCES morvane.exams(id),
  learner text NOT NULL DEFAULT session_user,
  when_utc bigint NOT NULL,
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
  late boolean NOT NULL DEFAULT false,
  CONSTRAINT exam_results_exam_learner_key UNIQUE (exam, learner),
  CONSTRAINT exam_results_figures CHECK (
    seconds = seconds AND seconds BETWEEN 0 AND 3605
    AND accuracy BETWEEN 0 AND 100 AND consistency BETWEEN 0 AND 100
    AND correct >= 0 AND incorrect >= 0 AND extra >= 0 AND missed BETWEEN 0 AND 1000000
    AND correct::bigint + incorrect + extra <= cardinality(typed)
    AND net_wpm >= 0 AND net_wpm < 350 AND raw_wpm >= 0
    AND net_wpm <= CASE WHEN seconds > 0 THEN correct * 12 / seconds + 0.01 ELSE 0 END
    AND raw_wpm <= CASE WHEN seconds > 0 THEN cardinality(typed) * 12 / seconds + 0.01 ELSE 0 END
    AND cardinality(expected) <= 90000
    AND cardinality(expected) = cardinality(typed) AND cardinality(typed) = cardinality(ms)
    AND 0 <= ALL(ms) AND 0 <= ALL(expected) AND 0 <= ALL(typed)
    AND 1114111 >= ALL(expected) AND 1114111 >= ALL(typed)
    AND array_position(expected, NULL) IS NULL AND array_position(typed, NULL) IS NULL
    AND array_position(ms, NULL) IS NULL));
-- Run as the schema's owner: a learner no longer sees an exam once it has
-- closed, yet a result sent in its grace is still to be judged by it.
CREATE OR REPLACE FUNCTION morvane.exam_result_received() RETURNS trigger
  LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  e record;
BEGIN
  NEW.received := now();
  NEW.late := false;
  -- A result sent again after its answer was lost is left to the insert's
  -- ON CONFLICT (id), whenever it comes: it was taken the first time.
  IF EXISTS (SELECT FROM morvane.exam_results r WHERE r.id = NEW.id) THEN
    RETURN NEW;
  END IF;
  SELECT x.opens, x.closes, x.minutes INTO e FROM morvane.exams x WHERE x.id = NEW.exam;
  IF NOT FOUND THEN
    RETURN NEW;  -- the foreign key refuses it
  END IF;
  IF NEW.when_utc > extract(epoch FROM NEW.received) + 86400 OR NEW.when_utc < 946684800 THEN
    RAISE EXCEPTION 'the result''s time is outside what the server accepts'
      USING ERRCODE = 'P0001';
  END IF;
  IF NEW.seconds > e.minutes * 60 + 5 THEN
    RAISE EXCEPTION 'the result lasted longer than its exam' USING ERRCODE = 'P0001';
  END IF;
  IF NEW.received < e.opens THEN
    RAISE EXCEPTION 'not open' USING ERRCODE = 'P0001';
  END IF;
  IF NEW.received > e.closes THEN
    IF NEW.received > e.closes + make_interval(mins => e.minutes + 5)
       OR NEW.when_utc >= extract(epoch FROM e.closes) THEN
      RAISE EXCEPTION 'late' USING ERRCODE = 'P0001';
    END IF;
    NEW.late := true;
  END IF;
  RETURN NEW;
END
$$;
REVOKE ALL ON FUNCTION morvane.exam_result_received() FROM PUBLIC;
DROP TRIGGER IF EXISTS exam_result_received ON morvane.exam_results;
CREATE TRIGGER exam_result_received BEFORE INSERT ON morvane.exam_results
  FOR EACH ROW EXECUTE FUNCTION morvane.exam_result_received();
ALTER TABLE morvane.exams ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS learner_reads ON morvane.exams;
CREATE POLICY learner_reads ON morvane.exams FOR SELECT TO morvane_learner
  USING (now() BETWEEN opens AND closes);
DROP POLICY IF EXISTS teacher_reads ON morvane.exams;
CREATE POLICY teacher_reads ON morvane.exams FOR SELECT TO morvane_teacher USING (true);
DROP POLICY IF EXISTS teacher_sets ON morvane.exams;
CREATE POLICY teacher_sets ON morvane.exams FOR INSERT TO morvane_teacher
  WITH CHECK (teacher = session_user);
DROP POLICY IF EXISTS teacher_closes ON morvane.exams;
CREATE POLICY teacher_closes ON morvane.exams FOR UPDATE TO morvane_teacher
  USING (true) WITH CHECK (true);
ALTER TABLE morvane.exam_results ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS learner_inserts ON morvane.exam_results;
CREATE POLICY learner_inserts ON morvane.exam_results FOR INSERT TO morvane_learner
  WITH CHECK (learner = session_user);
DROP POLICY IF EXISTS learner_reads ON morvane.exam_results;
CREATE POLICY learner_reads ON morvane.exam_results FOR SELECT TO morvane_learner
  USING (learner = session_user);
DROP POLICY IF EXISTS teacher_reads ON morvane.exam_results;
CREATE POLICY teacher_reads ON morvane.exam_results FOR SELECT TO morvane_teacher USING (true);
REVOKE ALL ON morvane.exams, morvane.exam_results FROM PUBLIC;
GRANT SELECT ON morvane.exams TO morvane_learner;
GRANT SELECT, INSERT ON morvane.exams TO morvane_teacher;
GRANT UPDATE (opens, closes) ON morvane.exams TO morvane_teacher;
GRANT SELECT, INSERT ON morvane.exam_results TO morvane_learner;
GRANT SELECT ON morvane.exam_results TO morvane_teacher;
)sql"},
    // A line's arrival is told to every session listening on morvane_lines,
    // whatever its role: the notice carries nothing (no learner, no class),
    // and a board that hears it reads again under its own row-level
    // security. One notice a statement, so a batch of lines is one; the
    // server delivers it at the commit and folds a transaction's notices
    // into one. The index gives a day's lines without reading the history.
    {5, R"sql(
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

constexpr bool numberedInOrder() {
  int expected = 1;
  for (const ServerStep& step : kSteps)
    if (step.version != expected++) return false;
  return true;
}
static_assert(numberedInOrder(), "the steps are numbered 1, 2, 3, ... in the order they run");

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
