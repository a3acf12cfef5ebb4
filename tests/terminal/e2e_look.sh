#!/usr/bin/env bash
# What the person sees in terminals of different kinds: the blue background
# of the colour option on every screen; the bright colours of a 256-colour
# terminal and, on 8-colour ones (TERM=screen, TERM=linux), the same colours
# through bold; every CP437 glyph under a UTF-8 locale, and line-drawing
# characters and plain ASCII under LANG=C; the blinking that the tutor does
# itself, and that costs nothing once there is nothing left to blink.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$@"

# expect_background BG WHAT [ALLOWED]: every cell that the terminal reports
# is on that background, but for those matching the awk condition ALLOWED.
expect_background() {
  local bg=$1 what=$2 allowed=${3:-0} all stray
  all=$(cells)
  stray=$(awk -v bg="$bg" "\$4 != bg && !($allowed) { printf \"(%s, %s) %s  \", \$1, \$2, \$4 }" <<< "$all" | cut -c1-120)
  [[ -z $stray ]] || fail "$what: cells off the background $bg: $stray"
  (($(wc -l <<< "$all") >= 30)) || fail "$what: the terminal reports too few cells to tell"
}
# The lit key (black on cyan) on a keyboard, and a wrong key on the typing row.
lit_key='$2 >= 12 && $2 <= 20 && $4 == 46'
wrong_key='$2 == 9 && $4 == 47'

printf 'fff jjj\n' > "$(home blue)/one.txt"

# --- blue everywhere, 256 colours -------------------------------------------
launch blue 80 25 xterm-256color C.UTF-8 one.txt
wait_row 10 " abcdefghijklmnopqrstuvwxyz"
expect_background 44 "the start screen" "$lit_key"
keys x
wait_for "The total time you spent on practice was:"
expect_background 44 "the total-time report"
keys x
wait_text 35 10 "Main Menu"
expect_background 44 "the main menu"
keys 9
wait_for "Please press number 1-6"
expect_background 44 "the menu's message"
keys x 6
wait_text 26 2 "HELP"
expect_background 44 "the help page"
keys x 5
wait_text 10 15 "File name: "
expect_background 44 "the File screen"
keys Escape
wait_text 35 10 "Main Menu"
keys 1
wait_text 4 6 "What do you like?"
expect_background 44 "the course prompt"
keys c
wait_text 2 8 "$(sed -n 1p "$data/vxcourse.txt")"
type_text x
wait_text 2 9 x
expect_background 44 "a course line" "$lit_key || $wrong_key"
keys Escape
wait_text 4 6 "What do you like?"
keys Escape
wait_text 35 10 "Main Menu"
keys 2
wait_text 8 22 "Input the letters"
expect_background 44 "letter practice"
keys Escape
wait_text 35 10 "Main Menu"
keys 3
wait_text 2 8 "fff jjj"
expect_background 44 "sentence practice" "$lit_key"
[[ $(row 12) == "║     \`¬   1!   2\"   3£"* ]] || fail "the keyboard's legends are not in their glyphs: $(row 12)"
# The bars of the fingers not lit (the left index finger's blinks).
[[ $(text 1 20 6) == "║▓ ▓ ▓" ]] || fail "the finger bars are not drawn in ▓: $(row 20)"
keys Escape
wait_text 35 10 "Main Menu"
keys 4
wait_text 10 12 "How many lines would you practise?"
expect_background 44 "text practice's question"
keys Enter
wait_text 1 2 "1 fff jjj"
expect_background 44 "a page of text practice"
type_text "fff jjj"
wait_text 3 15 "fff jjj"
keys x
wait_for "Words: 2"
expect_background 44 "text practice's score"
keys x 0
wait_for "typing this time."
expect_background 44 "the time report"
keys x
wait_text 37 2 "Morvane"
expect_background 44 "the closing screen"
keys x
expect_ended 0

# --- 8 colours: bright through bold -----------------------------------------
for term in screen linux; do
  launch -C blue "$term" 80 25 "$term" C.UTF-8 one.txt
  to_menu
  expect_look 1 1 "37 44 b" "$term: the white frame"
  expect_look 35 10 "33 44 b" "$term: yellow \"Main Menu\""
  expect_look 30 12 "33 44 b" "$term: a yellow digit"
  expect_look 32 12 "35 44 b" "$term: a light magenta initial"
  expect_look 33 12 "37 44 -" "$term: a light grey item"
  expect_background 44 "$term: the main menu"
  keys 3
  wait_text 2 8 "fff jjj"
  expect_look 1 1 "34 44 b" "$term: the light blue frame of practice"
  expect_look 2 8 "32 44 b" "$term: the light green sample"
  type_text x
  wait_text 2 9 x
  expect_look 2 9 "30 47 -" "$term: a wrong key"
  # The terminal could blink by itself, but the tutor does it: on a terminal
  # that ignores the blink attribute the finger still alternates.
  expect_blinking 8 20 ▓ "$term: the lit bar of the left index finger"
  [[ -z $(cells | awk '$5 ~ /k/') ]] || fail "$term: the tutor leaves blinking to the terminal"
done

# --- every CP437 glyph under UTF-8; line drawing and ASCII under LANG=C ------
glyphs=(
  '☺☻♥♦♣♠○♂♀♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼⌂ÇüéâäàåçêëèïîìÄÅÉæÆôöòûù'
  'ÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦'
  "╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■"$'\u00a0'
)
printf '%s\n' "${glyphs[@]}" > "$(home glyphs)/glyphs.txt"
show_glyph_page() {
  to_menu
  keys 4
  wait_text 10 12 "How many lines would you practise?"
  type_text 3
  keys Enter
  wait_text 1 4 3
}
launch glyphs 80 25 xterm-256color C.UTF-8 glyphs.txt
show_glyph_page
# A no-break space in a UTF-8 file is read as the space a keyboard types.
for k in 0 1 2; do
  want=${glyphs[k]//$'\u00a0'/ }
  [[ $(text 3 $((k + 2)) 52) == "$want" ]] ||
    fail "page line $((k + 1)) shows \"$(text 3 $((k + 2)) 52)\", not \"$want\""
done

launch -C glyphs ascii 80 25 xterm-256color C glyphs.txt
to_menu
[[ $(row 1) == "l$(printf 'q%.0s' {1..78})k" && $(row 24) == "m$(printf 'q%.0s' {1..78})j" ]] ||
  fail "under LANG=C the menu frame is not drawn in line-drawing characters: $(row 1)"
[[ $(look 1 1) == *a* && $(look 40 1) == *a* && $(look 28 9) == *a* ]] ||
  fail "under LANG=C the frames are not in the terminal's line-drawing set"
pane_text | LC_ALL=C grep -q '[^ -~]' && fail "under LANG=C the menu shows characters that are not ASCII"
keys 3
wait_text 2 2 "Sentence Practice"
pane_text | LC_ALL=C grep -q '[^ -~]' && fail "under LANG=C the keyboard screen shows characters that are not ASCII"
keys Escape
wait_text 35 10 "Main Menu"
leave_by_exit
launch -C glyphs ascii-page 80 25 xterm-256color C glyphs.txt
show_glyph_page
pane_text | LC_ALL=C grep -q '[^ -~]' && fail "under LANG=C the glyphs show characters that are not ASCII"
# │ (179) from the line-drawing set; ÿ (152) and é (130) as plain letters.
expect_look 30 3 "92 44 a" "under LANG=C the │ of page line 2"
[[ $(cell 30 3) == x && $(cell 3 3) == y ]] || fail "under LANG=C │ and ÿ show as \"$(cell 30 3)\" and \"$(cell 3 3)\""
[[ $(cell 33 2) == e ]] || fail "under LANG=C é shows as \"$(cell 33 2)\""

# --- the blinking costs nothing once no cell blinks --------------------------
launch -C blue blink 80 25 xterm-256color C.UTF-8 one.txt
to_menu
keys 3
wait_text 2 8 "fff jjj"
expect_blinking 8 20 ▓ "the lit bar of the left index finger"
pid=$(program_pid)
record_output
before=$(output_size)
sleep 0.6
(($(output_size) > before)) || fail "the blinking finger sends nothing to the terminal"
keys Escape
wait_text 35 10 "Main Menu"
sleep 0.3
before=$(output_size)
woken=$(wakeups "$pid")
sleep 1
(($(output_size) == before)) || fail "the menu, where nothing blinks, keeps sending output"
(($(wakeups "$pid") - woken <= 1)) ||
  fail "the tutor woke $(($(wakeups "$pid") - woken)) times in a second at the menu, where nothing blinks"

# A key typed ahead stops the demonstration before it draws: the start
# prompt's blinking colour is still in force when the next screens are
# cleared, so their blanks carry the blink bit, with nothing to show.
launch -w ahead 80 25 xterm-256color C.UTF-8
keys x
go
wait_for "The total time you spent on practice was:"
pid=$(program_pid)
sleep 0.3
woken=$(wakeups "$pid")
sleep 1
(($(wakeups "$pid") - woken <= 1)) ||
  fail "the tutor woke $(($(wakeups "$pid") - woken)) times in a second over blank blinking cells"

echo "PASS: colours, glyphs and blinking"
