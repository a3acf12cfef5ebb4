#!/usr/bin/env bash
# The teacher's live board in a real terminal against a private PostgreSQL
# cluster: a learner's line shown as it reaches the server, a learner's own
# board holding only their row, the server stopped and started again said
# on row 24 and mended, the scrolling keys staying and any other leaving, the
# terminal given back as it was.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$@"

# --- the private cluster ---------------------------------------------------
source "$(dirname "${BASH_SOURCE[0]}")/pgcluster.sh"
sql() { "$pg_bin/psql" -X -q -t -A -v ON_ERROR_STOP=1 "host=$pg dbname=class user=$1" -c "$2"; }
sql_admin() { "$pg_bin/psql" -X -q -t -A -v ON_ERROR_STOP=1 "host=$pg dbname=postgres user=admin" -c "$1"; }

sql_admin "CREATE DATABASE class" || fail "no database"
out=$("$exe" --server-setup --server "$(server admin)") || fail "--server-setup failed: $out"
sql_admin "CREATE ROLE alice LOGIN; CREATE ROLE bob LOGIN; CREATE ROLE teacher LOGIN;
  GRANT morvane_learner TO alice, bob; GRANT morvane_teacher TO teacher" || fail "no roles"

# practise LEARNER MODE: a line of the learner's, in class 4b, stored now as
# their own role, as the tutor's sender stores it.
practise() {
  sql "$1" "INSERT INTO morvane.lines(id, class, when_utc, mode, course_line, keys, errors, seconds,
    keys_per_minute, accuracy, wpm, words, ended, expected, typed, ms) VALUES(gen_random_uuid(),
    '4b', extract(epoch FROM now())::bigint, '$2', 0, 500, 5, 120, 250, 99, 50, 10, 'done',
    '{97}', '{97}', '{0}')" || fail "no line of $1"
}

practise alice drill

# --- the teacher's board ------------------------------------------------------
launch board 80 25 xterm-256color C.UTF-8 --class-watch --server "$(server teacher)" --class 4b \
  --speech-log "$work/board-speech.log"
wait_text 2 1 "Class board"
expect_look 2 1 "93 44 -" "the title (yellow on blue)"
wait_for "Class 4b, 1 learner today"
wait_text 2 4 "alice"
wait_text 20 4 "drill"
wait_text 2 24 "Watching: each line shows as it reaches the server."
wait_text 2 25 "Up, Down, PgUp, PgDn scroll; any other key leaves."
# Bob's line comes to the board while it waits; no key is pressed.
practise bob sentence
wait_text 2 5 "bob"
wait_text 20 5 "sentence"
wait_for "Class 4b, 2 learners today"

# --- a learner's own board: their row only ---------------------------------
launch own 80 25 xterm-256color C.UTF-8 --class-watch --server "$(server bob)" --class 4b
wait_text 2 1 "Class board"
wait_text 2 4 "bob"
wait_for "Class 4b, 1 learner today"
practise alice letter
use board
wait_text 20 4 "letter"
use own
wait_for "Class 4b, 1 learner today"
[[ $(row 5) == "" ]] || fail "bob's board shows another's row: $(row 5)"
keys q
expect_ended 0

# --- the server stopped and started again -----------------------------------
use board
pg_stop
wait_text 2 24 "Lost the class server, trying again:" 20
pg_start
wait_text 2 24 "Watching: each line shows as it reaches the server." 40
practise alice course
wait_text 20 4 "course"

# --- the keys: a scrolling key stays, any other leaves --------------------------
keys Down
keys PageDown
sleep 0.3
ended && fail "a scrolling key left the board"
keys x
expect_ended 0
[[ ! -s $work/board/stderr ]] || fail "the board wrote to standard error: $(cat "$work/board/stderr")"
[[ ! -s $work/board-speech.log ]] || fail "the board was spoken: $(cat "$work/board-speech.log")"

# --- a server not there at the start -----------------------------------------
launch gone 80 25 xterm-256color C.UTF-8 --class-watch --server "host=$pg dbname=nosuch user=teacher password=sesame"
expect_ended 1
err=$(cat "$work/gone/stderr")
[[ $err == *"can not reach the class server (user=teacher dbname=nosuch host=$pg)"* && $err != *sesame* ]] ||
  fail "--class-watch on a bad server said: $err"

echo "PASS: the board shows lines as they arrive, a learner's own row, a restart mended, its keys"
