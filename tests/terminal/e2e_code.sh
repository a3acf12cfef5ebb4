#!/usr/bin/env bash
# Text Practice on a small C file given with --code, in a real terminal: the
# rows one at a time with the rows before them dim above, the blank line
# skipped, the indentation typed for the learner (the first key lands at the
# first character), a tab stop of --tab-width; then code with nothing to type,
# refused before the screen is taken, with status 1.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$@"

printf '#include <stdio.h>\n\nint main(void) {\n\tputs("hi");   \n\treturn 0;\n}\n' > "$(home code)/hello.c"
launch code 80 25 xterm-256color C.UTF-8 --code hello.c --tab-width 8
to_menu
keys 4
wait_text 2 2 "Code Practice"
wait_text 2 4 "hello.c, line 1"
type_shown_line "the first row"
[[ $shown_line == "#include <stdio.h>" ]] || fail "the first row is \"$shown_line\""

# The blank line 2 is skipped; line 3 comes with lines 1 and 2 above it, dim.
wait_text 2 4 "hello.c, line 3"
wait_text 2 8 "int main(void) {"
text_is 2 6 "#include <stdio.h>" || fail "row 6 is \"$(row 6)\", not line 1"
[[ -z $(trimmed "$(text 2 7 78)") ]] || fail "the blank line 2 is not blank above: \"$(row 7)\""
expect_look 2 6 "90 44 -" "a row before the one to type (dark grey on blue)"
type_shown_line "line 3"

# Line 4: a tab to column 9; its trailing blanks are not typed.
wait_text 2 8 '        puts("hi");'
[[ $(trimmed "$(text 2 8 78)") == '        puts("hi");' ]] || fail "line 4 shows \"$(row 8)\""
type_text 'puts("hi")'
type_text ';'
wait_text 2 9 '        puts("hi");'
keys x
wait_text 7 21 "Keys/min: "
wait_text 2 8 "        return 0"
keys Escape
wait_text 35 10 "Main Menu"
leave_by_exit

# Code with nothing to type: said on standard error, status 1, no screen.
mkdir -p "$(home empty)/src" && printf '\n\t\n' > "$(home empty)/src/blank.c"
launch empty 80 25 xterm-256color C.UTF-8 --code src --code missing.c
expect_ended 1
grep -qF "morvane: 1 file of the code could not be read and was left out" "$work/empty/stderr" ||
  fail "the unreadable file was not counted: $(cat "$work/empty/stderr")"
grep -qF "morvane: the code given (--code) holds no line to type" "$work/empty/stderr" ||
  fail "no refusal on standard error: $(cat "$work/empty/stderr")"
