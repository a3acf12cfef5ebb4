#!/usr/bin/env bash
# The keys as a real terminal sends them, typed into sentence practice on a
# sample file of one line: a lone Esc acted on at once; cursor, editing,
# function and Alt keys that change nothing in a line; Backspace as 127 and
# as 8; Ctrl keys ignored, flow control off, Tab starting the line again,
# Enter skipping the line;
# and £ from a UTF-8 terminal matched against the sample text.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$@"

sample="the quick brown fox"
printf '%s\n' "$sample" > "$(home keys)/one.txt"
launch keys 80 25 xterm-256color C.UTF-8 one.txt
to_menu

blank=$(printf '%78s' '')

enter_sentences() {
  keys 3
  wait_text 2 2 "Sentence Practice"
  wait_text 2 8 "$sample"
  wait_text 2 9 "$blank"
}

# No wrong key anywhere on the typing row: nothing black on light grey.
expect_no_wrong_keys() {
  local wrong
  wrong=$(cells | awk '$2 == 9 && $4 == 47 { print $1 }' | head -3 | tr '\n' ' ')
  [[ -z $wrong ]] || fail "$1: wrong keys are shown at columns $wrong of the typing row"
}

# complete_line: the rest of the sample typed and the line scored with every
# key right. The score of a line stands once the next line is shown.
complete_line() {
  local typed=$1 what=$2
  type_text "${sample:${#typed}}"
  wait_text 2 9 "$sample"
  expect_no_wrong_keys "$what"
  keys x
  wait_text 2 9 "$blank"
  [[ $(text 7 21 60) == "Keys/min: "*"  Accuracy: 100%  WPM: "* ]] ||
    fail "$what: the line scored \"$(text 7 21 60)\", not an accuracy of 100%"
}

# fastest TIMES COMMAND...: sets fastest_ms to the least milliseconds, of
# that many tries, from running the command (which sends keys) to the moment
# that the condition in $answer holds; $reset puts things back between tries.
fastest() {
  local times=$1 t0 t i
  shift
  fastest_ms=999999
  for ((i = 0; i < times; i++)); do
    t0=$(now_ms)
    "$@"
    until eval "$answer"; do
      (($(now_ms) - t0 > 10000)) && fail "no answer to $* within 10 s"
    done
    t=$(($(now_ms) - t0))
    ((t < fastest_ms)) && fastest_ms=$t
    eval "$reset"
  done
}

# --- a lone Esc ends the line and the mode at once ---------------------------
enter_sentences
# The time a plain key takes to show, to tell the tutor's delay from tmux's.
answer='[[ $(cell 2 9) == t ]]'
reset='keys BSpace; wait_text 2 9 " "'
fastest 3 keys t
plain=$fastest_ms
answer='shows "Main Menu"'
reset='enter_sentences; type_text th; wait_text 2 9 th'
type_text th
wait_text 2 9 th
fastest 3 keys Escape
escape=$fastest_ms
((escape - plain <= 50)) ||
  fail "a lone Esc took $escape ms to end the line and the mode, a plain key $plain ms to show"
keys Escape
wait_text 35 10 "Main Menu"

# --- keys that are no characters change nothing in a line --------------------
enter_sentences
type_text th
wait_text 2 9 th
keys Up Down Left Right Home End PageUp PageDown IC DC F1 F5 F10 F12 S-Up C-Left M-Up S-F3 BTab M-a M-Enter
type_text e
wait_text 2 9 the
complete_line the "cursor and function keys in a line"

# --- Backspace as 127 and as 8 -----------------------------------------------
for byte in 7f 08; do
  type_text x
  wait_text 2 9 x
  send_bytes "$byte"
  wait_text 2 9 " "
done
complete_line "" "Backspace sent as 127 and as 8"

# --- Ctrl keys, flow control, Tab and Enter -----------------------------------
type_text the
wait_text 2 9 the
# Ctrl-S would stop the output if flow control were on; the keys typed next
# would then not show.
keys C-a C-s C-j C-v 'C-\' C-] C-@ C-o
type_text " quick"
wait_text 2 9 "the quick"
keys C-q
expect_no_wrong_keys "Ctrl keys"
# Tab blanks the row and the line is typed again from its start.
type_text " bx"
wait_text 2 9 "the quick bx"
keys Tab
wait_text 2 9 "$blank"
type_text "the quick"
wait_text 2 9 "the quick"
expect_no_wrong_keys "the line typed again after Tab"
# Enter leaves the line unscored and brings the next one (the same line,
# the file having no other).
scored=$(text 7 21 60)
keys Enter
wait_text 2 9 "$blank"
[[ $(text 7 21 60) == "$scored" ]] || fail "Enter in the middle of a line scored it"
complete_line "" "Ctrl keys, Tab, then Enter"
keys Escape
wait_text 35 10 "Main Menu"

# --- £ on a UTF-8 terminal with the UK layout --------------------------------
sample="it costs £5 now"
printf '%s\n' "$sample" > "$(home pound)/pound.txt"
launch pound 80 25 xterm-256color C.UTF-8 pound.txt
to_menu
enter_sentences
type_text "it costs "
wait_text 2 9 "it costs "
# The key to strike next is the one with £ on it, lit black on cyan.
# It blinks: the legend is read in the half that shows it.
find_pound() {
  keyrow=$(row 12)
  [[ $keyrow == *£* ]]
}
poll 3 find_pound || fail "the UK keyboard shows no £ on row 12"
prefix=${keyrow%%£*}
expect_look $((${#prefix} + 1)) 12 "30 46 -" "the £ key, to be struck next"
type_text "£"
wait_text 2 9 "it costs £"
complete_line "it costs £" "£ typed on a UTF-8 terminal"

echo "PASS: keys (a lone Esc acted on in $escape ms, a plain key shown in $plain ms)"
