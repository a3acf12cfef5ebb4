#!/usr/bin/env bash
# The size of the terminal: too small, the tutor says what it needs and waits
# (keys typed meanwhile, unseen, are ignored, as the notice says); enlarged,
# its screen comes back as it was; larger, the screen stands centred;
# resized while a line is typed, no key is lost.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$@"

notice="Please make the terminal at least 80 x 25"

# pane_row N: row N of the whole pane, as it is.
pane_row() { pane_text | sed -n "$1p"; }
# expect_centred COLUMNS ROWS: the menu's frame where a centred 80 x 25
# screen puts it, and nothing around it.
expect_centred() {
  local left=$((($1 - 80) / 2)) top=$((($2 - 25) / 2)) pad
  pad=$(printf '%*s' "$left" '')
  [[ $(pane_row $((top + 1))) == "$pad$frame_top"* && $(pane_row $((top + 24))) == "$pad$frame_bottom"* ]] ||
    fail "in $1 x $2 the screen is not centred: its frame is not at column $((left + 1)), rows $((top + 1)) and $((top + 24))"
  [[ -z $(pane_text | sed -n "1,${top}p" | tr -d ' \n') ]] || fail "in $1 x $2 something shows above the screen"
  [[ -z $(pane_text | sed -n "$((top + 26)),\$p" | tr -d ' \n') ]] || fail "in $1 x $2 something shows below the screen"
}

# --- started too small: the notice, then the tutor once there is room -------
launch small 70 20 xterm-256color C.UTF-8
wait_for "$notice"
resize 80 25
wait_row 10 " abcdefghijklmnopqrstuvwxyz"
to_menu

# --- made too small and back: the screen as it was -------------------------
before=$(appearance)
resize 79 25
wait_for "$notice"
shows "Main Menu" && fail "the menu is still drawn in a terminal one column too narrow"
resize 80 25
wait_text 35 10 "Main Menu"
as_before() { [[ $(appearance) == "$before" ]]; }
poll 10 as_before || fail "the menu did not come back as it was after the terminal was enlarged"

# Keys typed while the notice shows are ignored: "exx" there would leave
# the program once the screen is back.
resize 80 24
# The common size of a new window: the notice says what it is and where it
# is changed.
wait_for "$notice (it is 80 x 24): use your terminal's"
wait_for "window-size setting"
wait_for "Keys typed now are ignored."
pid=$(program_pid)
read_before=$(bytes_read "$pid")
type_text exx
keys 6
wait_read "$pid" $((read_before + 4))
sleep 0.3
shows "$notice" || fail "the notice went away while the terminal was still too small"
resize 80 25
wait_text 35 10 "Main Menu"
sleep 0.5
shows "Main Menu" || fail "keys typed while the notice showed were acted on"
ended && fail "keys typed while the notice showed ended the program"
keys 6
wait_text 26 2 "HELP  (for QWERTY English keyboard)"
keys x
wait_text 35 10 "Main Menu"

# --- larger terminals: centred, also when the terminal grows ----------------
resize 121 41
wait_text 35 10 "Main Menu"
expect_centred 121 41
launch -C small big 100 30 xterm-256color C.UTF-8
to_menu
expect_centred 100 30

# --- resizes in the middle of a line lose no key ----------------------------
sample="the quick brown fox jumps over the lazy dog"
printf '%s\n' "$sample" > "$(home small)/one.txt"
launch -C small line 80 25 xterm-256color C.UTF-8 one.txt
to_menu
keys 3
wait_text 2 8 "$sample"
type_text "the "
wait_text 2 9 "the "
typed="the "
# (Never too small here: keys typed under the notice are ignored.)
for size in "100 30" "90 28" "120 40" "81 26" "80 25"; do
  set -- $size
  # The resize and the next two keys go to the tutor together.
  tm resize-window -t "$current" -x "$1" -y "$2" \; send-keys -t "$current" -l -- "${sample:${#typed}:2}"
  typed=${sample:0:$((${#typed} + 2))}
done
locate
wait_text 2 9 "$typed"
type_text "${sample:${#typed}}"
wait_text 2 9 "$sample"
[[ -z $(cells | awk '$2 == 9 && $4 == 47') ]] || fail "keys typed around the resizes were taken wrongly"
keys x
wait_text 7 21 "Keys/min: "
[[ $(text 7 21 60) == *"Accuracy: 100%"* ]] || fail "the line typed across resizes scored $(text 7 21 60)"

# A line half typed when the terminal is made too small: what is typed
# under the notice is ignored, and typing goes on where it stood.
keys Escape
wait_text 35 10 "Main Menu"
printf 'ab cd\n' > "$(home small)/one.txt"
keys 5
wait_text 10 15 "File name: "
type_text one.txt
keys Enter
wait_text 35 10 "Main Menu"
keys 3
wait_text 2 8 "ab cd "
type_text a
wait_text 2 9 "a"
resize 79 25
wait_for "$notice"
wait_for "Keys typed now are ignored."
pid=$(program_pid)
read_before=$(bytes_read "$pid")
type_text "b cd"
wait_read "$pid" $((read_before + 4))
resize 80 25
wait_text 2 8 "ab cd"
[[ $(text 2 9 5) == "a    " ]] || fail "keys typed under the notice reached the line: $(text 2 9 5)"
type_text "b cd"
wait_text 2 9 "ab cd"
keys x
wait_text 7 21 "Keys/min: "
[[ $(text 7 21 60) == *"Accuracy: 100%"* ]] || fail "the line typed around the notice scored $(text 7 21 60)"

echo "PASS: terminal sizes"
