# The installed program in a real terminal, for the package's tests: after
# tests/terminal/lib.sh, with `exe` the program as installed, `data` its
# installed data directory and `version` the project's version.
# shellcheck disable=SC2154 # data, version and work are set by the caller and lib.sh

# tour: the demonstration, the menu, one sentence typed, Exit and the closing
# screen, from a directory without data files; the record is written there.
tour() {
  launch tour 80 25 xterm-256color C.UTF-8
  to_menu
  keys 3
  wait_text 2 2 "Sentence Practice"
  wait_text 8 22 "Press Esc to exit or Enter to go to the next sample"
  poll 10 eval '[[ -n $(text 2 8 78 | sed "s/ *$//") ]]' || fail "no sample on row 8"
  local sample half spent record others file
  sample=$(text 2 8 78 | sed 's/ *$//')
  grep -qxF -- "$sample" "$data/vx.txt" || fail "the sample \"$sample\" is not a line of the installed vx.txt"
  half=$((${#sample} / 2))
  type_text "${sample:0:half}"
  wait_text 2 9 "${sample:0:half}"
  # The line's time passes a second, so that the record counts it.
  sleep 1.2
  type_text "${sample:half}"
  wait_text 2 9 "$sample"
  keys x
  poll 10 eval '[[ $(text 7 21 40) == "Keys/min: "*"  Accuracy: 100%"* ]]' ||
    fail "no score for the sentence: \"$(text 7 21 60)\""
  keys Escape
  wait_text 35 10 "Main Menu"
  keys 0
  wait_for "typing this time."
  [[ $(row 10) =~ "You spent "([0-9]+)" Hr "([0-9]+)" Min "([0-9]+)" Sec typing this time." ]] ||
    fail "the time report is \"$(row 10)\""
  spent=$((BASH_REMATCH[1] * 3600 + BASH_REMATCH[2] * 60 + BASH_REMATCH[3]))
  ((spent >= 1)) || fail "the practice was not counted: $spent seconds"
  keys x
  wait_text 37 2 "Morvane"
  # The closing screen names the major and minor version of the same program.
  wait_text 30 3 "Version ${version%.*}"
  keys x
  expect_ended 0
  [[ -s $work/tour/stderr ]] && fail "the tutor wrote on standard error: $(cat "$work/tour/stderr")"
  record="$(home tour)/vx.rec"
  [[ -f $record ]] || fail "no record vx.rec in the directory the tutor ran in"
  [[ $(cat "$record") == "1 $spent" ]] || fail "the record holds \"$(cat "$record")\", not \"1 $spent\""
  # The record and the statistics beside it, and nothing else.
  others=""
  for file in "$(home tour)"/* "$(home tour)"/.[!.]*; do
    [[ -e $file ]] || continue
    [[ $(basename "$file") =~ ^vx\.(rec|db(-wal|-shm|-journal)?)$ ]] || others+=" $(basename "$file")"
  done
  [[ -z $others ]] || fail "the tutor left other files where it ran:$others"
}

# own_files_first: a sample text of the person's own in the current
# directory comes before the installed one.
own_files_first() {
  local own
  own=$(home own)
  echo "My own line to practise on." > "$own/vx.txt"
  launch own 80 25 xterm-256color C.UTF-8
  to_menu
  keys 3
  wait_text 2 8 "My own line to practise on."
  keys Escape
  wait_text 35 10 "Main Menu"
  leave_by_exit
}
