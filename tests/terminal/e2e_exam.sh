#!/usr/bin/env bash
# An exam in a real terminal against a private PostgreSQL cluster: the
# teacher sets a 2-minute exam, a learner of the class sees it on the start
# screen and as X on the menu, takes it once from X (Esc hands in what was
# typed), sees the result sent, the menu offers it no more, in this run or
# the next, and the teacher reads the result.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$@"

# --- the private cluster ---------------------------------------------------
source "$(dirname "${BASH_SOURCE[0]}")/pgcluster.sh"
sql() { "$pg_bin/psql" -X -q -t -A -v ON_ERROR_STOP=1 "host=$pg dbname=$1 user=admin" -c "$2"; }

sql postgres "CREATE DATABASE class" || fail "no database"
out=$("$exe" --server-setup --server "$(server admin)") || fail "--server-setup failed: $out"
sql postgres "CREATE ROLE alice LOGIN; CREATE ROLE teacher LOGIN;
  GRANT morvane_learner TO alice; GRANT morvane_teacher TO teacher" || fail "no roles"
# A 2-minute exam, open from now, for class 4b.
printf 'the sea was calm\nand the sky was blue\n' > "$work/week1.txt"
exam=$("$exe" --exam-set "$work/week1.txt" --server "$(server teacher)" --class 4b --minutes 2 --title "Week 1") ||
  fail "--exam-set failed: $exam"

# --- X from the menu ------------------------------------------------------------
launch alice 80 25 xterm-256color C.UTF-8 --server "$(server alice)" --class 4b
wait_row 10 " abcdefghijklmnopqrstuvwxyz"
keys x
wait_for "The total time you spent on practice was:"
# The answer comes in the background, and its line when it does.
wait_text 10 12 "Exam open: Week 1, 2 min. Press X at the menu."
keys x
wait_text 35 10 "Main Menu"
wait_text 29 22 "D Drill   R Results   W Speed test   X Exam"
expect_look 66 22 "95 44 -" "the exam's key (light magenta on blue)"
keys x
wait_text 2 2 "Exam"
wait_text 3 5 "Week 1"
wait_text 3 7 "2 minutes"
keys Enter
wait_text 8 22 "Esc hands in what you typed"
wait_text 2 4 "the sea was calm and the sky was blue"
wait_text 74 2 "2:00"
type_text "the sea was"
# Tab is no new text: what was typed stays.
keys Tab
sleep 0.3
text_is 2 4 "the sea was calm" || fail "Tab changed the exam's text: $(text 2 4 40)"
# Handed in after some 2 s: a speed a person types (the server refuses
# what no one does).
sleep 2
keys Escape
wait_text 2 2 "Exam Results"
wait_text 3 9 "Result: sent"
keys x
wait_text 35 10 "Main Menu"
[[ $(trimmed "$(text 29 22 50)") == "D Drill   R Results   W Speed test" ]] ||
  fail "the exam taken is still offered: $(text 29 22 50)"
leave_by_exit
[[ ! -s $work/alice/stderr ]] || fail "the tutor wrote to standard error: $(cat "$work/alice/stderr")"
[[ $(sql class "SELECT learner || ' ' || correct FROM morvane.exam_results") == "alice 11" ]] ||
  fail "the server holds: $(sql class "SELECT learner, correct FROM morvane.exam_results")"

# --- the next run offers it no more -----------------------------------------------
launch -C alice again 80 25 xterm-256color C.UTF-8 --server "$(server alice)" --class 4b
to_menu
sleep 0.5
[[ $(trimmed "$(text 29 22 50)") == "D Drill   R Results   W Speed test" ]] ||
  fail "the exam taken is offered again: $(text 29 22 50)"
leave_by_exit

# --- the teacher's report -----------------------------------------------------
launch report 80 25 xterm-256color C.UTF-8 --exam-report "$exam" --server "$(server teacher)"
wait_for "Exam $exam: Week 1, class 4b, 2 min"
poll 10 eval '[[ $(text 2 4 5) == alice ]]' || fail "the report has no row of alice: $(text 2 4 60)"
keys x
expect_ended 0

echo "PASS: an exam set, its line and X, taken once from X, the result sent, not offered again, in the report"
