#!/usr/bin/env bash
# The speed test in a real terminal: W on the menu opens it with the whole
# time waiting for the first key, Esc comes back; --test-seconds 10 with
# --pace 60 counts down from the first key, moves the marker while no key
# comes, and ends on its own with the results.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$@"

# --- W from the menu, Esc back ---------------------------------------------------
launch menu 80 25 xterm-256color C.UTF-8
to_menu
wait_text 29 22 "D Drill   R Results   W Speed test"
expect_look 51 22 "95 44 -" "the speed test's key (light magenta on blue)"
expect_look 53 22 "37 44 -" "the speed test's name (light grey on blue)"
keys w
wait_text 2 2 "Speed Test"
wait_text 74 2 "0:30"
wait_text 8 22 "Esc leaves, Tab starts again with new text"
poll 10 eval '[[ -n $(trimmed "$(text 2 4 78)") ]]' || fail "the test shows no text"
expect_look 2 4 "37 44 -" "the text still to type (light grey on blue)"
sleep 1.2
[[ $(text 74 2 4) == "0:30" ]] || fail "the time ran before the first key: $(text 74 2 4)"
keys Escape
wait_text 35 10 "Main Menu"
leave_by_exit

# --- a 10-second test racing 60 WPM, to its results ------------------------------
launch ten 80 25 xterm-256color C.UTF-8 --test-seconds 10 --pace 60
wait_text 2 2 "Speed Test"
wait_text 74 2 "0:10"
poll 10 eval '[[ -n $(trimmed "$(text 2 4 78)") ]]' || fail "the test shows no text"
first=$(cell 2 4)
type_text "$first"
expect_look 2 4 "97 44 -" "a character typed right (white on blue)"
# Five characters a second: with no key the marker (black on cyan) moves on
# along row 4, one cell at a time; it is looked for wherever it stands, so a
# slow look at the pane misses no cell.
marker_column() { cells | awk '$2 == 4 && $3 == "30" && $4 == "46" { print $1; exit }'; }
marker_past() { local at; at=$(marker_column); [[ -n $at ]] && ((at > $1)); }
poll 5 marker_past 5 || fail "the pace marker did not move past column 5: \"$(marker_column)\""
seen=$(marker_column)
poll 5 marker_past $((seen + 2)) || fail "the pace marker stayed at column $seen"
(($(cells | awk '$2 == 4 && $3 == "30" && $4 == "46"' | wc -l) == 1)) ||
  fail "more than one cell of row 4 is marked"
wait_text 74 2 "0:0"
wait_text 2 2 "Speed Test Results" 15
[[ $(text 3 4 4) == "Net " ]] || fail "the results' first row is \"$(text 3 4 60)\""
note="Accuracy counts every wrong key struck, also those corrected."
[[ $(text 3 5 ${#note}) == "$note" ]] || fail "the accuracy's note is \"$(text 3 5 ${#note})\""
[[ $(text 3 8 50) == "Best for 10 seconds of words: this is the first"* ]] ||
  fail "the best row is \"$(text 3 8 60)\""
keys Escape
wait_for "typing this time."
keys x
wait_text 37 2 "Morvane"
keys x
expect_ended 0
[[ ! -s $work/ten/stderr ]] || fail "the test wrote to standard error: $(cat "$work/ten/stderr")"

echo "PASS: the speed test from the menu and a 10-second test racing a pace"
