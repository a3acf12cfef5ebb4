#!/usr/bin/env bash
# Keyboard layouts of the system in a real terminal: a layout shown on the
# start screen, the refusals (a layout the system lacks; Cyrillic where the
# locale is not UTF-8) with the terminal left as it was, and the two options
# that list the layouts and write a template.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$@"

# The German layout from the XKB data: its home row on the demonstration's
# keyboard (screen row 18), umlauts and #' included, and the ISO key < > that
# starts the bottom row five columns left of Y.
launch german 80 25 xterm-256color C.UTF-8 vx.txt vxcourse.txt xkb:de
wait_text 16 18 "A    S    D    F    G    H    J    K    L    Ö    Ä    #'"
wait_text 14 20 "<>   Y    X    C    V"
to_menu
leave_by_exit

# A Cyrillic keyboard under UTF-8: its letters themselves, cell by cell.
launch russian 80 25 xterm-256color C.UTF-8 vx.txt vxcourse.txt xkb:ru
wait_text 8 14 "Ё    1!   2\"   3№   4;"
wait_text 15 16 "Й    Ц    У    К    Е    Н    Г    Ш    Щ    З    Х    Ъ    \\/"
wait_text 16 18 "Ф    Ы    В    А    П    Р    О    Л    Д    Ж    Э"
wait_text 19 20 "Я    Ч    С    М    И    Т    Ь    Б    Ю    .,"
to_menu
leave_by_exit

# expect_cells X Y TEXT: each character of TEXT in its own cell from (X, Y).
expect_cells() {
  local x=$1 y=$2 text=$3 i
  for ((i = 0; i < ${#text}; ++i)); do
    [[ $(cell $((x + i)) "$y") == "${text:i:1}" ]] ||
      fail "cell ($((x + i)), $y) shows \"$(cell $((x + i)) "$y")\", not \"${text:i:1}\" of \"$text\""
  done
}
# expect_lit X Y GLYPH: the key's cell shows the glyph, lit (black on cyan).
lit_is() { [[ $(cell "$1" "$2") == "$3" && $(look "$1" "$2") == "30 46 "* ]]; }
expect_lit() {
  poll 3 lit_is "$1" "$2" "$3" ||
    fail "the key at ($1, $2) shows \"$(cell "$1" "$2")\" as \"$(look "$1" "$2")\", not a lit $3"
}

# A Russian line in sentence practice: shown, each key lit before it is
# struck, typed and echoed cell by cell, scored.
printf 'мир дом\n' > "$(home typeru)/one.txt"
launch typeru 80 25 xterm-256color C.UTF-8 one.txt vxcourse.txt xkb:ru
to_menu
keys 3
wait_text 2 8 "мир дом"
expect_cells 2 8 "мир дом"
# м is AB04 of the bottom row (screen row 18, indent 11), и AB05 beside it.
expect_lit 33 18 "м"
type_text "м"
expect_lit 38 18 "и"
type_text "ир дом"
wait_text 2 9 "мир дом"
expect_cells 2 9 "мир дом"
[[ $(look 3 9) == "97 "* ]] || fail "a right key is not echoed in white: $(look 3 9)"
keys x
poll 10 eval '[[ $(text 7 21 40) == *"Accuracy: 100%"* ]]' || fail "the score: $(text 1 21 80)"
keys Escape
wait_text 35 10 "Main Menu"
leave_by_exit

# A Polish line with AltGr letters: ł lights the L key showing ł, and the
# note below the keyboard says to hold AltGr; k takes the note away.
printf 'łąka\n' > "$(home typepl)/one.txt"
launch typepl 80 25 xterm-256color C.UTF-8 one.txt vxcourse.txt xkb:pl
to_menu
keys 3
wait_text 2 8 "łąka"
expect_lit 55 16 "ł"
wait_text 32 19 "Hold AltGr"
type_text "ł"
expect_lit 15 16 "ą"
type_text "ą"
wait_text 2 9 "łą"
poll 3 eval '[[ $(text 32 19 16) == "                " ]]' || fail "the AltGr note stays for k: $(text 32 19 16)"
type_text "ka"
wait_text 2 9 "łąka"
expect_cells 2 9 "łąka"
keys x
poll 10 eval '[[ $(text 7 21 40) == *"Accuracy: 100%"* ]]' || fail "the score: $(text 1 21 80)"
keys Escape
wait_text 35 10 "Main Menu"
leave_by_exit

# The drill on the Russian layout: the Russian home keys brought in, a line
# of them typed, the strikes kept as code points.
launch drillru 80 25 xterm-256color C.UTF-8 --drill ru.txt vxcourse.txt xkb:ru
wait_text 2 2 "Drill"
wait_text 4 6 "Keys: "
keys_in=$(text 10 6 20)
keys_in=${keys_in%"${keys_in##*[! ]}"}
grep -qP '^[\x{430}-\x{44F}\x{451}]+$' <<< "$keys_in" || fail "the keys brought in are \"$keys_in\", not Russian letters"
line=$(text 2 8 78)
line=${line%"${line##*[! ]}"}
[[ -n $line ]] || fail "the drill shows no line to type"
grep -qP '^[\x{430}-\x{44F}\x{451} ]+$' <<< "$line" || fail "the line \"$line\" is not of Russian words"
type_text "$line"
wait_text 2 9 "$line"
keys x
poll 10 eval '[[ $(text 7 21 40) == *"Accuracy: 100%"* ]]' || fail "the score: $(text 1 21 80)"
leave_by_exit
"$exe" --export csv "$(home drillru)/vx.rec" > "$work/drillru.csv" || fail "no export of the drill's line"
grep -q "${line:0:1}" "$work/drillru.csv" || fail "the export lacks the Russian letters: $(head -3 "$work/drillru.csv")"

# system: the machine's own layout, here from the environment.
launch -e XKB_DEFAULT_LAYOUT=de own 80 25 xterm-256color C.UTF-8 vx.txt vxcourse.txt system
wait_text 16 18 "A    S    D    F    G    H    J    K    L    Ö    Ä    #'"
to_menu
leave_by_exit

# A file of that name wins over the layout.
printf '0 0 0 0 1 97 65 4 7 7 0 0 0 7 10 14 12 13 15 11 6 2 5\n' > "$(home file)/xkb:de"
launch file 80 25 xterm-256color C.UTF-8 vx.txt vxcourse.txt xkb:de
wait_text 8 14 "A"
text_is 16 18 " " || fail "the file's one key is not the whole keyboard"
to_menu
leave_by_exit

launch nosuch 80 25 xterm-256color C.UTF-8 vx.txt vxcourse.txt 'xkb:nosuch(layout)'
expect_ended 1
grep -qxF "morvane: the XKB data has no keyboard layout 'nosuch(layout)' (try --list-layouts)" \
  "$work/nosuch/stderr" || fail "the message for a layout the system lacks: $(cat "$work/nosuch/stderr")"

launch plain 80 25 xterm-256color C vx.txt vxcourse.txt xkb:ru
expect_ended 1
grep -q "^morvane: keyboard layout 'xkb:ru' has characters (.*) that a terminal without UTF-8 can not show; start it in a UTF-8 locale (LANG=C.UTF-8)$" \
  "$work/plain/stderr" || fail "the message for Cyrillic under LANG=C: $(cat "$work/plain/stderr")"
# A Latin layout is shown as every template is there.
launch plainde 80 25 xterm-256color C vx.txt vxcourse.txt xkb:de
wait_text 15 16 "Q    W    E"
to_menu
leave_by_exit

count=$("$exe" --list-layouts | wc -l)
((count > 500)) || fail "--list-layouts lists $count layouts"
"$exe" --list-layouts | grep -qxP 'de\(neo\)\tGerman \(Neo 2\)' || fail "--list-layouts lacks de(neo)"
[[ $("$exe" --make-template us) == "$(cat "$data/us.key")" ]] || fail "--make-template us is not us.key"
"$exe" --make-template 'xkb:pl' | grep -qxF '27 U+0105 U+0104' || fail "pl has no ą Ą on AC01"
"$exe" --make-template nosuch > "$work/out" 2> "$work/err" && fail "--make-template nosuch succeeded"
[[ ! -s $work/out ]] || fail "--make-template nosuch wrote a template"
echo "layouts: $count listed"
