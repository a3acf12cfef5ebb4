#!/usr/bin/env bash
# The four practice modes in a real terminal, on the shipped data: each
# entered from the menu and left with Esc; a course line typed with a wrong
# key (reverse video, black on light grey), Backspace, and the score row; a
# letter drill; a sentence read off the screen and typed; a page of text
# practice with its score. Then Exit: the record file holds the course
# position and the seconds practised, and a second start shows that total.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$@"

words_of() { wc -w <<< "$1"; }

# score_text X Y: the score row from (X, Y) on; a long one runs on into the
# row below, as writing past column 80 does.
score_text() { trimmed "$(text "$1" "$2" $((81 - $1)))$(text 1 $(($2 + 1)) 80)"; }

# expect_score X Y ACCURACY [WORDS]: the score row at (X, Y) in its format.
# The figures that depend on the time are checked against each other: keys
# and words per minute come from the same seconds.
expect_score() {
  local x=$1 y=$2 accuracy=$3 words=${4:-}
  local format="^Keys/min: ([0-9]+)  Accuracy: $accuracy%  WPM: ([0-9]+)"
  [[ -n $words ]] && format+="  Words: $words"
  format+="(.*)"
  poll 10 eval '[[ $(score_text $x $y) =~ $format ]]' ||
    fail "the score row at ($x, $y) is \"$(score_text "$x" "$y")\", not in the form \"$format\""
  [[ $(score_text "$x" "$y") =~ $format ]]
  score_keys=${BASH_REMATCH[1]}
  score_wpm=${BASH_REMATCH[2]}
  local remark from at
  # The remark follows the score at once (line practice) or stands on the
  # row below from two columns further in (text practice); it gives way at
  # the frame, whose border at column 80 stays.
  local figures="Keys/min: $score_keys  Accuracy: $accuracy%  WPM: $score_wpm"
  if [[ -n $words ]]; then
    from=$((x + 2)) at=$((y + 1))
  else
    from=$((x + ${#figures})) at=$y
  fi
  local whole=" Could you really type so fast?"
  remark=$(trimmed "$(text "$from" "$at" $((80 - from)))")
  if ((score_keys >= 1000)); then
    local fits=$((80 - from < ${#whole} ? 80 - from : ${#whole}))
    [[ $remark == "$(trimmed "${whole:0:fits}")" ]] ||
      fail "$score_keys keys a minute without \"${whole:0:fits}\": \"$remark\""
    [[ -n $words || $(cell 80 "$at") == "║" ]] || fail "the remark ran over the frame: \"$(row "$at")\""
  else
    [[ $remark != *"Could you really"* ]] || fail "\" Could you really type so fast?\" at $score_keys keys a minute"
  fi
  expect_look "$x" "$y" "95 44 -" "the score (light magenta on blue)"
}

launch practice 80 25 xterm-256color C.UTF-8
to_menu

# --- course: a wrong key, Backspace, a completed line and its score ---------
keys 1
wait_text 2 2 "Course"
wait_text 4 5 "The current line: 1"
expect_look 4 5 "32 44 -" "the course position (green on blue)"
wait_text 4 6 "What do you like?"
expect_look 4 6 "36 44 -" "the course prompt (cyan on blue)"
wait_text 18 22 "Press Esc to exit"
keys Space
wait_text 4 5 "The current line: 2"
line=$(sed -n 2p "$data/vxcourse.txt")
wait_text 2 8 "$line"
expect_look 2 8 "92 44 -" "the sample (light green on blue)"

type_text x
wait_text 2 9 x
expect_look 2 9 "30 47 -" "a wrong key (black on light grey)"
keys BSpace
wait_text 2 9 " "
# The position is free again: the wrong key typed there now stays.
type_text "s${line:1:9}"
wait_text 2 9 "s${line:1:9}"
expect_look 2 9 "30 47 -" "a wrong key (black on light grey)"
expect_look 3 9 "97 44 -" "a right key (white on blue)"
# Practice time passes in the middle of the line, so it adds a second.
sleep 1.2
type_text "${line:10}"
wait_text 2 9 "s${line:1}"
keys x
expect_score 7 21 97
words=$(words_of "$line")
# Both rates come from the same seconds: WPM = Keys/min x words / keys.
((score_wpm - score_keys * words / ${#line} <= 1 && score_keys * words / ${#line} - score_wpm <= 1)) ||
  fail "$score_keys keys and $score_wpm words a minute do not come from the same time"
wait_text 4 6 "What do you like?"
keys Escape
wait_text 35 10 "Main Menu"

# --- letter practice: a drill of two letters ------------------------------
keys 2
wait_text 2 2 "Letter Practice"
wait_text 8 22 "Input the letters you want to practice, then press Enter"
expect_look 8 22 "95 44 -" "the letter prompt (light magenta on blue)"
wait_text 30 23 "Press ESC to exit"
type_text fj
wait_text 2 8 "fj "
keys Enter
drill=$(printf 'fj %.0s' {1..26})
wait_row 8 "║${drill% }*"
type_text "fj f"
wait_text 2 9 "fj f"
# Esc while typing the drill goes back to choosing; Esc there leaves.
keys Escape
wait_text 8 22 "Input the letters you want to practice, then press Enter"
keys Escape
wait_text 35 10 "Main Menu"

# --- sentence practice: the line on row 8 typed as shown --------------------
keys 3
wait_text 2 2 "Sentence Practice"
wait_text 8 22 "Press Esc to exit or Enter to go to the next sample"
poll 10 eval '[[ -n $(trimmed "$(text 2 8 78)") ]]' || fail "no sample on row 8"
sample=$(trimmed "$(text 2 8 78)")
grep -qxF -- "$sample" "$data/vx.txt" || fail "the sample \"$sample\" is not a line of vx.txt"
type_text "$sample"
wait_text 2 9 "$sample"
keys x
expect_score 7 21 100
keys Escape
wait_text 35 10 "Main Menu"

# --- text practice: a page of two lines, the first typed, the second left ---
keys 4
wait_text 10 12 "How many lines would you practise?"
expect_look 10 12 "92 44 -" "the question (light green on blue)"
type_text 2
wait_text 11 14 2
keys Enter
ruler="----+----+----+----+----+----+----+----+----+----+----+----+----+----+----+"
wait_text 3 1 "$ruler"
wait_text 3 14 "$ruler"
[[ $(text 1 2 1) == 1 && $(text 1 3 1) == 2 ]] || fail "the page lines are not numbered 1 and 2"
first=$(trimmed "$(text 3 2 78)")
second=$(trimmed "$(text 3 3 78)")
[[ -z $(trimmed "$(text 1 4 80)") ]] || fail "a block of 2 lines shows more than 2"
shows "There are more" && fail "a block of 2 lines says that there are more"
grep -qxF -- "$first" "$data/vx.txt" && grep -qxF -- "$second" "$data/vx.txt" ||
  fail "the page lines are not lines of vx.txt"
if [[ -n $first ]]; then
  type_text "$first"
  wait_text 3 15 "$first"
  keys x
else
  keys Enter
fi
keys Enter
# The second line left untyped: every position of it is an error.
keys_total=$((${#first} + ${#second}))
expect_score 9 14 $((${#first} * 100 / keys_total)) $(($(words_of "$first") + $(words_of "$second")))
keys x
wait_text 35 10 "Main Menu"

# --- leaving: the record holds the position and the seconds ---------------
keys 0
wait_for "typing this time."
[[ $(row 10) =~ ^"              You spent "([0-9]+)" Hr "([0-9]+)" Min "([0-9]+)" Sec typing this time."$ ]] ||
  fail "the time report is \"$(row 10)\""
spent=$((BASH_REMATCH[1] * 3600 + BASH_REMATCH[2] * 60 + BASH_REMATCH[3]))
((spent >= 1)) || fail "the practice was not counted: $spent seconds"
keys x
wait_text 37 2 "Morvane"
keys x
expect_ended 0
record="$(home practice)/vx.rec"
[[ $(cat "$record") == "2 $spent" ]] || fail "the record file holds \"$(cat "$record")\", not \"2 $spent\""

# --- a second start shows the stored total and the course position ---------
launch -C practice again 80 25 xterm-256color C.UTF-8
wait_row 10 " abcdefghijklmnopqrstuvwxyz"
keys x
wait_row 10 "         The total time you spent on practice was: 0 Hr $((spent / 60)) Min $((spent % 60)) Sec"
keys x
wait_text 35 10 "Main Menu"
keys c
wait_text 4 5 "The current line: 2"
keys Escape
wait_text 35 10 "Main Menu"
keys Escape
wait_for "You spent 0 Hr 0 Min 0 Sec typing this time."
keys x
wait_text 37 2 "Morvane"
keys x
expect_ended 0
[[ $(cat "$record") == "2 $spent" ]] || fail "leaving without practice changed the record to \"$(cat "$record")\""

echo "PASS: the four practice modes, the record and the second start"
