#!/usr/bin/env bash
# The tutor's first start in a real terminal, on the shipped data: the start
# prompt and the demonstration cut short by a key, the total-time report,
# the main menu at its cells and colours, keys the menu does not know, help,
# and Exit through the time report and the closing screen to a terminal given
# back as it was, with the record file written.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$@"

launch prompt 80 25 xterm-256color C.UTF-8
launch first 80 25 xterm-256color C.UTF-8

# --- the start screen ---------------------------------------------------------
# A key while the letters play stops the demonstration and is the key that
# the start screen waits for: the report follows without a second key.
wait_row 10 " abcdefghijklmnopqrstuvwxyz"
expect_look 2 10 "92 44 -" "the demonstration's alphabet (light green on blue)"
poll 10 row_is 11 " a*" || fail "the demonstration does not type the alphabet on row 11"
[[ $(row 11) == " abcdefghijklmnopqrstuvwxyz" ]] && fail "the demonstration ended before a key could cut it short"
sent=$(now_ms)
keys x
report="The total time you spent on practice was: 0 Hr 0 Min 0 Sec"
until [[ $(row 10) == "         $report" ]]; do
  [[ $(row 11) == " abcdefghijklmnopqrstuvwxyz" ]] && fail "the demonstration played on after a key"
  (($(now_ms) - sent > 2000)) && fail "no total-time report within 2 s of the key that cut the demonstration short"
  sleep 0.02
done
expect_look 10 10 "93 44 -" "the total-time report (yellow on blue)"

# The prompt blinks on, during the demonstration and after it.
use prompt
wait_text 25 23 "Press any key ..."
expect_look 25 23 "93 44 -" "the start prompt (yellow on blue)"
expect_blinking 25 23 P "the start prompt"
use first

# --- the main menu ------------------------------------------------------------
keys x
wait_text 35 10 "Main Menu"
[[ $(row 1) == "$frame_top" && $(row 24) == "$frame_bottom" ]] || fail "the menu's outer frame is not at rows 1 and 24"
expect_look 1 1 "97 44 -" "the outer frame (white on blue)"
[[ $(text 28 9 25) == "╔═══════════════════════╗" && $(text 28 20 25) == "╚═══════════════════════╝" ]] ||
  fail "the menu box is not from (28, 9) to (52, 20)"
expect_look 28 9 "93 44 -" "the menu box (yellow on blue)"
expect_look 35 10 "93 44 -" "\"Main Menu\" (yellow on blue)"
while read -r y item; do
  wait_text 30 "$y" "$item"
  expect_look 30 "$y" "93 44 -" "the digit of \"$item\" (yellow)"
  expect_look 32 "$y" "95 44 -" "the initial of \"$item\" (light magenta)"
  expect_look 33 "$y" "37 44 -" "the rest of \"$item\" (light grey)"
done << 'EOF'
12 1 Course
13 2 Letter  Practice
14 3 Sentence Practice
15 4 Text  Practice
16 5 File
17 6 Help
18 0 Exit
EOF

# A key without a meaning gets the message; Esc that dismisses it returns to
# the menu and does not leave.
keys 9
wait_text 14 20 "Please press number 1-6 or press initial letter in the menu."
expect_look 14 20 "93 44 -" "the menu's message (yellow on blue)"
keys Escape
wait_text 35 10 "Main Menu"
wait_gone "Please press number"

# A function key at the menu is nothing at all: the 6 after it opens help.
keys F1 Up 6
wait_text 26 2 "HELP  (for QWERTY English keyboard)"
shows "Please press number" && fail "a function key at the menu was taken for a menu key"
wait_text 2 4 "1. Use all your fingers to type. With your fingers curved and positioned"
wait_text 24 24 "Press any key to continue"
expect_look 26 2 "97 44 -" "the help page (white on blue)"

# --- leaving ------------------------------------------------------------------
keys x
wait_text 35 10 "Main Menu"
keys E
wait_row 10 "              You spent 0 Hr 0 Min 0 Sec typing this time."
expect_look 15 10 "93 44 -" "the time report (yellow on blue)"
keys x
wait_text 37 2 "Morvane"
wait_text 30 3 "Version 4.0"
[[ $(row 1) == "$frame_top" && $(row 19) == "$frame_bottom" ]] || fail "the closing frame is not at rows 1 and 19"
expect_look 1 19 "97 44 -" "the closing frame (white on blue)"
expect_look 37 2 "93 44 -" "the closing title (yellow on blue)"
keys x
expect_ended 0

record="$(home first)/vx.rec"
[[ -f $record ]] || fail "leaving did not write the record file"
[[ $(cat "$record") == "1 0" ]] || fail "the record file holds \"$(cat "$record")\", not \"1 0\""

echo "PASS: start screen, menu, help and leaving"
