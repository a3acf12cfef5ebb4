#!/usr/bin/env bash
# A class on one server, in real terminals against a private PostgreSQL
# cluster: the set-up as a school runs it, two learners practising at once
# with --server, the teacher's --class-report showing both, an exam's report,
# a server stopped mid-lesson losing nothing, and a password never shown.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$@"

# --- the private cluster ---------------------------------------------------
source "$(dirname "${BASH_SOURCE[0]}")/pgcluster.sh"
sql() { "$pg_bin/psql" -X -q -t -A -v ON_ERROR_STOP=1 "host=$pg dbname=$1 user=admin" -c "$2"; }

# --- the set-up: the database, --server-setup, the roles ---------------------
sql postgres "CREATE DATABASE class" || fail "no database"
out=$("$exe" --server-setup --server "$(server admin)") || fail "--server-setup failed: $out"
[[ $out == *"set up (schema version 5)"* ]] || fail "--server-setup said: $out"
out=$("$exe" --server-setup --server "$(server admin)") || fail "a second --server-setup failed: $out"
sql postgres "CREATE ROLE alice LOGIN; CREATE ROLE bob LOGIN; CREATE ROLE teacher LOGIN;
  GRANT morvane_learner TO alice, bob; GRANT morvane_teacher TO teacher" || fail "no roles"

# practise_a_sentence: from the menu, one sentence typed and back to the menu.
practise_a_sentence() {
  keys 3
  wait_text 8 22 "Press Esc to exit or Enter to go to the next sample"
  type_shown_line "sentence practice"
  keys Escape
  wait_text 35 10 "Main Menu"
}
leave() {
  keys Escape
  wait_for "You spent"
  keys x
  wait_text 37 2 "Morvane"
  keys x
}

# --- two learners on two terminals at once ----------------------------------
launch alice 80 25 xterm-256color C.UTF-8 --server "$(server alice)" --class 4b
launch bob 80 25 xterm-256color C.UTF-8 --class 4b --server "$(server bob)"
for who in alice bob; do
  use $who
  to_menu
done
for who in alice bob; do
  use $who
  practise_a_sentence
done
for who in alice bob; do
  use $who
  leave
  expect_ended 0
  [[ ! -s $work/$who/stderr ]] || fail "$who's tutor wrote to standard error: $(cat "$work/$who/stderr")"
done
[[ $(sql class "SELECT string_agg(learner || ' ' || class, ',' ORDER BY learner) FROM morvane.lines") == \
  "alice 4b,bob 4b" ]] || fail "the server holds: $(sql class "SELECT learner, class FROM morvane.lines")"

# --- the teacher's report -----------------------------------------------------
launch report 80 25 xterm-256color C.UTF-8 --class-report --server "$(server teacher)" --class 4b
wait_text 2 1 "Class report"
expect_look 2 1 "93 44 -" "the title (yellow on blue)"
wait_for "Class 4b, 2 learners"
wait_text 2 4 "alice"
wait_text 2 5 "bob"
wait_text 2 25 "Up, Down, PgUp, PgDn scroll; any other key leaves."
keys x
expect_ended 0

# --- an exam: set from a file, one result, the teacher's report ------------
printf 'the cat sat\non the mat\n' > "$work/week1.txt"
exam=$("$exe" --exam-set "$work/week1.txt" --server "$(server teacher)" --class 4b --minutes 2 --title "Week 1") ||
  fail "--exam-set failed: $exam"
[[ $exam =~ ^[0-9]+$ ]] || fail "--exam-set printed '$exam', not the exam's number"
sql class "INSERT INTO morvane.exam_results(id, exam, learner, when_utc, seconds, net_wpm, raw_wpm,
  accuracy, consistency, correct, incorrect, extra, missed, expected, typed, ms)
  VALUES(gen_random_uuid(), $exam, 'alice', extract(epoch FROM now())::bigint - 40, 30, 18.4, 19.2,
  96, 81, 46, 2, 0, 0, array_fill(97, ARRAY[48]), array_fill(97, ARRAY[48]), array_fill(300, ARRAY[48]))" ||
  fail "no result of alice"
launch exam 80 25 xterm-256color C.UTF-8 --exam-report "$exam" --server "$(server teacher)"
wait_text 2 1 "Exam report"
expect_look 2 1 "93 44 -" "the exam report's title (yellow on blue)"
wait_for "Exam $exam: Week 1, class 4b, 2 min"
wait_text 2 4 "alice            18.4  19.2    96    81    46"
wait_text 2 5 "bob              not taken"
wait_text 2 25 "Up, Down, PgUp, PgDn scroll; any other key leaves."
keys x
expect_ended 0

# --- the server stopped mid-lesson ------------------------------------------
launch -C alice lesson 80 25 xterm-256color C.UTF-8 --server "$(server alice)" --class 4b
to_menu
practise_a_sentence
pg_stop
practise_a_sentence
leave
expect_ended 0
pg_start
# The lines the server did not get before it stopped are the ones said to wait.
on_server=$(sql class "SELECT count(*) FROM morvane.lines WHERE learner = 'alice'")
waiting=$((3 - on_server))
((waiting >= 1)) || fail "the line typed while the server was away is on it"
if ((waiting == 1)); then said="1 line waits"; else said="$waiting lines wait"; fi
grep -q "^morvane: $said for the server (" "$work/lesson/stderr" ||
  fail "no word of the $waiting waiting lines: $(cat "$work/lesson/stderr")"
[[ $(wc -l < "$work/lesson/stderr") == 1 ]] || fail "said more than once: $(cat "$work/lesson/stderr")"
# The next start sends what waited.
launch -C alice again 80 25 xterm-256color C.UTF-8 --server "$(server alice)" --class 4b
to_menu
leave
expect_ended 0
[[ ! -s $work/again/stderr ]] || fail "the next start still says: $(cat "$work/again/stderr")"
local_lines=$(cd "$(home alice)" && "$exe" --export csv | tail -n +2 | wc -l)
[[ $local_lines == 3 && $(sql class "SELECT count(DISTINCT id) || ' ' || count(*) FROM morvane.lines WHERE learner = 'alice'") == "3 3" ]] ||
  fail "alice has $local_lines lines here and $(sql class "SELECT count(*) FROM morvane.lines WHERE learner = 'alice'") on the server"

# --- the export from the server, and a password never shown -----------------
csv=$("$exe" --export csv --server "$(server teacher)") || fail "the server export failed"
[[ $(head -1 <<< "$csv") == learner,class,line,when,mode,* ]] || fail "the server CSV header is $(head -1 <<< "$csv")"
[[ $(tail -n +2 <<< "$csv" | wc -l) == 4 ]] || fail "the teacher's export is not 4 lines: $csv"
[[ $("$exe" --export json --server "$(server bob)" | wc -l) == 1 ]] || fail "bob's export is not his one line"
for command in --server-setup "--export csv"; do
  # shellcheck disable=SC2086 # the command's words
  err=$("$exe" $command --server "host=$pg dbname=nosuch user=teacher password=sesame" 2>&1) &&
    fail "$command on a database that is not there ended with status 0"
  [[ $err == *"can not reach the class server (user=teacher dbname=nosuch host=$pg)"* && $err != *sesame* ]] ||
    fail "$command on a bad server said: $err"
done

# --- names as characters ------------------------------------------------------
# A learner and a class named in UTF-8: shown as the letters they are, and
# where the terminal lacks them, as stand-ins that keep the columns in place.
sql class "INSERT INTO morvane.lines(id, learner, class, when_utc, mode, course_line, keys, errors,
  seconds, keys_per_minute, accuracy, wpm, words, ended, expected, typed, ms) VALUES
  (gen_random_uuid(), 'zoë', 'été', extract(epoch FROM now())::bigint - 60, 'letter', 0, 10, 0,
   6, 100, 100, 20, 2, 'done', '{97}', '{97}', '{0}')" || fail "no line of zoë"
for locale in C.UTF-8 C; do
  launch "names-${locale//./}" 80 25 xterm-256color "$locale" --class-report --server "$(server teacher)" --class été
  wait_text 2 1 "Class report"
  if [[ $locale == C.UTF-8 ]]; then
    wait_text 2 4 "zoë"
    wait_text 14 4 "été"
  fi
  wait_text 29 4 "100"
  keys x
  expect_ended 0
done

echo "PASS: set-up, two learners, the teacher's report, an exam's report, a stopped server, the export, names as characters"
