#!/usr/bin/env bash
# The drill and the course maker in a real terminal, on the shipped data: a
# Colemak learner starts straight on the drill with the keys of the six most
# used letters, types a line, and leaves with Esc through the time report and
# the closing screen, the record written and the line kept in the statistics;
# and a course made with --make-course is one the tutor practises.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$@"

# --- the drill -----------------------------------------------------------------
launch drill 80 25 xterm-256color C.UTF-8 --drill vx.txt vxcourse.txt colemak.key
wait_text 2 2 "Drill"
[[ $(row 1) == "$frame_top" ]] || fail "the drill has no frame"
wait_text 4 5 "Focus: e   new key: type it a few times  "
expect_look 4 5 "96 44 -" "the focus row (light cyan on blue)"
wait_text 4 6 "Keys: etsnai  "
wait_text 18 22 "Press Esc to exit"
line=$(text 2 8 78)
line=${line%"${line##*[! ]}"}
[[ -n $line ]] || fail "the drill shows no line to type"
[[ $line == *[!etsnai\ ]* ]] && fail "the line \"$line\" uses keys not brought in"
type_text "$line"
wait_text 2 9 "$line"
keys x
wait_text 7 21 "Keys/min: "
[[ $(text 7 21 72) == *"  Accuracy: 100%  WPM: "* ]] || fail "the score row is \"$(text 7 21 72)\""
[[ $(text 2 8 ${#line}) != "$line" ]] || fail "the next line is the same as the one before"
keys Escape
wait_row 10 "              You spent 0 Hr 0 Min * Sec typing this time."
keys x
wait_text 37 2 "Morvane"
keys x
expect_ended 0

record="$(home drill)/vx.rec"
[[ -f $record ]] || fail "leaving the drill did not write the record file"
[[ $(cat "$record") == "1 "* ]] || fail "the record file holds \"$(cat "$record")\""
[[ -s "$(home drill)/vx.db" ]] || fail "the drill line was not stored beside the record"

# --- a course made for a layout ------------------------------------------------
course="$(home made)/colemakcourse.txt"
"$exe" --make-course "$data/colemak.key" "$data/vx.txt" > "$course" || fail "--make-course failed"
cmp -s "$course" "$data/colemakcourse.txt" || fail "the course made differs from the shipped Colemak course"
launch made 80 25 xterm-256color C.UTF-8 vx.txt colemakcourse.txt colemak.key
to_menu
keys 1
wait_text 4 5 "The current line: 1"
keys c
wait_text 2 8 "ttt nnn tnt ntn ttt nnn tnt ntn "

echo "PASS: the drill from start to end, a course made for Colemak"
