#!/usr/bin/env bash
# The tutor on terminal types other than a modern xterm, in a real terminal:
# the same tour (the start, the menu, a line in each practice mode, help,
# Exit) on vt100, on vt220, vt100, vt102 and ansi under LANG=C, must show the same screens
# as xterm-256color, glyph for glyph (where ansi has no line drawing, its
# ASCII stand-ins are allowed in place of the lines), and padding marks
# ($<5>) never reach the screen. Without colours (vt100, NO_COLOR) the lit
# key and a wrong key stand out in reverse video and the lit finger bar
# blinks; the black background is black in every cell; a terminal that
# cannot address the cursor is refused with a word on standard error.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$@"

sample="fff jjj"
course_line=$(sed -n 1p "$data/vxcourse.txt")

# snap NAME: the screen as it stands, and which of its cells are drawn from
# the terminal's line-drawing set ("X Y" a line).
snap() {
  pane_text > "$work/$current/$1.text"
  cells | awk '$5 ~ /a/ { print $1, $2 }' > "$work/$current/$1.lines"
}

# tour NAME TERM LANG [ENV]: the tour, with a snapshot of every screen on the
# way; blinking is steady, so that any moment shows the same screen.
tour() {
  local name=$1 term=$2 lang=$3
  local env=()
  [[ -n ${4:-} ]] && env=(-e "$4")
  printf '%s\n' "$sample" > "$(home "$name")/one.txt"
  launch "${env[@]}" "$name" 80 25 "$term" "$lang" --no-blink one.txt
  record_output
  wait_row 10 " abcdefghijklmnopqrstuvwxyz"
  keys x
  wait_for "The total time you spent on practice was:"
  snap total
  keys x
  wait_text 35 10 "Main Menu"
  snap menu
  keys 9
  wait_for "Please press number 1-6"
  snap wrong-choice
  keys x 1
  wait_text 4 6 "What do you like?"
  snap course-prompt
  keys c
  wait_text 2 8 "$course_line"
  type_text "${course_line:0:4}x"
  wait_text 2 9 "${course_line:0:4}x"
  snap course-line
  keys Escape
  wait_text 4 6 "What do you like?"
  keys Escape
  wait_text 35 10 "Main Menu"
  keys 2
  wait_text 8 22 "Input the letters"
  type_text fj
  keys Enter
  wait_text 2 8 "fj fj"
  type_text "fj k"
  wait_text 2 9 "fj k"
  snap letters
  keys Escape
  wait_text 8 22 "Input the letters"
  keys Escape
  wait_text 35 10 "Main Menu"
  keys 3
  wait_text 2 8 "$sample"
  type_text "fff"
  wait_text 2 9 "fff"
  snap sentence
  keys Escape
  wait_text 35 10 "Main Menu"
  keys 4
  wait_text 10 12 "How many lines would you practise?"
  keys Enter
  wait_text 1 2 "1 $sample"
  type_text "fff j"
  wait_text 3 15 "fff j"
  snap text-page
  keys Escape
  wait_text 35 10 "Main Menu"
  keys 6
  wait_text 26 2 "HELP"
  snap help
  keys x
  wait_text 35 10 "Main Menu"
  keys 0
  wait_for "typing this time."
  keys x
  wait_text 37 2 "Morvane"
  snap closing
  keys x
  expect_ended 0
  grep -qF '$<' "$work/$name/output" && fail "$name: padding marks reached the terminal"
  grep -qF '$<' "$work/$name"/*.text && fail "$name: padding marks show on the screen"
  return 0
}

stages=(total menu wrong-choice course-prompt course-line letters sentence text-page help closing)

# same_screens NAME REFERENCE [STAND-INS]: every snapshot of the run shows
# what the reference's does; with STAND-INS, the cells that the reference
# draws from its line-drawing set may hold anything printable.
same_screens() {
  local name=$1 ref=$2 stand_ins=${3:-} stage
  for stage in "${stages[@]}"; do
    local want="$work/$ref/$stage.text" got="$work/$name/$stage.text"
    if [[ -n $stand_ins ]]; then
      local mask
      mask=$(tr '\n' ' ' < "$work/$ref/$stage.lines")
      mask_lines() {
        perl -CSD -e '
          my %m; my @p = split " ", shift;
          while (@p) { my $x = shift @p; my $y = shift @p; $m{"$x,$y"} = 1 }
          my $y = 0;
          while (my $l = <STDIN>) {
            chomp $l; $y++;
            my @c = split //, $l;
            for my $x (1 .. @c) { $c[$x - 1] = "#" if $m{"$x,$y"} }
            print join("", @c), "\n";
          }' "$mask" < "$1"
      }
      if [[ $(mask_lines "$want") != "$(mask_lines "$got")" ]]; then
        diff <(mask_lines "$want") <(mask_lines "$got") >&2
        current=$name fail "$name: the $stage screen is not the one xterm-256color shows"
      fi
    elif ! cmp -s "$want" "$got"; then
      diff "$want" "$got" >&2
      current=$name fail "$name: the $stage screen is not the one xterm-256color shows"
    fi
  done
}

# --- the tour: vt100 (UTF-8), vt220, vt100, vt102 and ansi under LANG=C ------
tour ref-utf8 xterm-256color C.UTF-8
tour vt100 vt100 C.UTF-8
same_screens vt100 ref-utf8
tour ref-ascii xterm-256color C
[[ -s $work/ref-ascii/menu.lines ]] || fail "xterm-256color under LANG=C draws no lines from its line-drawing set"
tour vt220 vt220 C
same_screens vt220 ref-ascii
tour vt100-ascii vt100 C
same_screens vt100-ascii ref-ascii
tour vt102-ascii vt102 C
same_screens vt102-ascii ref-ascii
tour ansi ansi C
same_screens ansi ref-ascii stand-ins
LC_ALL=C grep -q '[^ -~]' "$work/ansi"/*.text && fail "ansi under LANG=C shows characters that are not ASCII"

# --- no colours: reverse video, bold and the blink stand in ----------------
printf '%s\n' "$sample" > "$(home plain)/one.txt"
for how in vt100 NO_COLOR; do
  if [[ $how == vt100 ]]; then
    launch -C plain "plain-$how" 80 25 vt100 C.UTF-8 one.txt
  else
    launch -C plain -e NO_COLOR=1 "plain-$how" 80 25 xterm-256color C.UTF-8 one.txt
  fi
  to_menu
  [[ -z $(cells | awk '$3 != 39 || $4 != 49') ]] || fail "$how: colours are used: $(cells | awk '$3 != 39 || $4 != 49' | head -3)"
  expect_look 35 10 "39 49 b" "$how: \"Main Menu\" (yellow: bold)"
  keys 3
  wait_text 2 8 "$sample"
  # The lit key F (left index finger) and its bar; then a wrong key.
  expect_look 30 16 "39 49 r" "$how: the lit key"
  expect_blinking 8 20 ▓ "$how: the lit bar of the left index finger"
  type_text x
  wait_text 2 9 x
  expect_look 2 9 "39 49 r" "$how: a wrong key"
  expect_look 3 8 "39 49 b" "$how: the sample (light green: bold)"
  keys Escape
  wait_text 35 10 "Main Menu"
  leave_by_exit
done

# --- the black background: black in every cell -----------------------------
printf '%s\n' "$sample" > "$(home black)/one.txt"
launch black 80 25 xterm-256color C.UTF-8 one.txt vxcourse.txt uk.key vx.rec mono
# every_cell_black WHAT: all 2000 cells of the screen on black, but for the
# lit key (cyan) on the keyboard and a wrong key (light grey) on row 9.
every_cell_black() {
  local all
  all=$(cells)
  (($(wc -l <<< "$all") == 2000)) || fail "$1: the pane reports $(wc -l <<< "$all") cells, not 2000"
  local stray
  stray=$(awk '$4 != 40 && !($4 == 46 && $2 >= 12 && $2 <= 20) && !($4 == 47 && $2 == 9) {
    printf "(%s, %s) %s  ", $1, $2, $4 }' <<< "$all" | cut -c1-160)
  [[ -z $stray ]] || fail "$1: cells not on black: $stray"
}
wait_row 10 " abcdefghijklmnopqrstuvwxyz"
every_cell_black "the start screen"
keys x
wait_for "The total time you spent on practice was:"
every_cell_black "the total-time report"
keys x
wait_text 35 10 "Main Menu"
every_cell_black "the main menu"
keys 3
wait_text 2 8 "$sample"
type_text f
wait_text 2 9 f
every_cell_black "sentence practice"
keys Escape
wait_text 35 10 "Main Menu"
leave_by_exit

# --- terminals the tutor cannot draw on --------------------------------------
for term in dumb no-such-terminal; do
  launch "refused-$term" 80 25 "$term" C.UTF-8
  expect_ended 1
  message=$(cat "$work/refused-$term/stderr")
  [[ $message == "morvane: the terminal type \"$term\" "*"cursor"* ]] ||
    fail "TERM=$term: standard error holds \"$message\""
done
# A terminal type with escapes in it is named harmlessly.
launch refused-hostile 80 25 $'evil\e]2;owned\a' C.UTF-8
expect_ended 1
message=$(cat "$work/refused-hostile/stderr")
[[ $message == *'"evil\033]2;owned\a"'* && $message != *$'\e'* ]] ||
  fail "a hostile terminal type is written as \"$(printf '%q' "$message")\""

echo "PASS: vt100, vt220, ansi, no colours, the black background, refused terminals"
