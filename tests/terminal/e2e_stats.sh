#!/usr/bin/env bash
# The statistics in a real terminal: a sentence typed in the tutor is kept in
# the database beside the record; --stats then shows it at once and leaves on
# any key with the terminal given back; --export writes it as CSV and JSON.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$@"

launch typing 80 25 xterm-256color C.UTF-8
to_menu
keys 3
wait_text 8 22 "Press Esc to exit or Enter to go to the next sample"
type_shown_line "sentence practice"
sample=$shown_line
keys Escape
wait_text 35 10 "Main Menu"
keys Escape
wait_for "You spent"
keys x
wait_text 37 2 "Morvane"
keys x
expect_ended 0
home_dir=$(home typing)
[[ -s $home_dir/vx.db ]] || fail "no database beside the record: $(ls "$home_dir")"
[[ ! -s $work/typing/stderr ]] || fail "the tutor wrote to standard error: $(cat "$work/typing/stderr")"

# --- the statistics screen, at once, and any key leaves ---------------------
launch -C typing look 80 25 xterm-256color C.UTF-8 --stats
wait_text 2 1 "Statistics"
expect_look 2 1 "93 44 -" "the title (yellow on blue)"
wait_for "Practice time"
shows "1 lines, ${#sample} keys" || fail "the totals do not count the line: $(row 1)"
wait_text 2 19 "Key  Hits Err   ms Struck"
wait_text 2 25 "Press any key to leave."
keys x
expect_ended 0

# --- a template name with an escape in it: text on standard error -------------
launch -C typing badname 80 25 xterm-256color C.UTF-8 --stats a b $'bad\e[31mname'
expect_ended 1
grep -qxF 'Error: bad\033[31mname can not open keyboard template --Quit now' "$work/badname/stderr" ||
  fail "the template's name is not shown as text on standard error: $(od -c "$work/badname/stderr")"
if grep -q $'\e' "$work/badname/stderr"; then fail "the name's escape reached standard error as it is"; fi

# --- the export --------------------------------------------------------------
csv=$(cd "$home_dir" && "$exe" --export csv) || fail "the CSV export failed"
[[ $(wc -l <<< "$csv") == 2 ]] || fail "the CSV export is not a header and one line: $csv"
[[ $(head -1 <<< "$csv") == line,when,mode,* ]] || fail "the CSV header is \"$(head -1 <<< "$csv")\""
[[ $csv == *",sentence,"* ]] || fail "the CSV line is not the sentence: $csv"
json=$(cd "$home_dir" && "$exe" --export json) || fail "the JSON export failed"
[[ $json == '{"line":1,'*'"mode":"sentence"'*'"ended":"done"'* ]] || fail "the JSON line is \"$json\""
if (cd "$home_dir" && "$exe" --export csv > /dev/full 2> /dev/null); then
  fail "a failed write of the export ended with status 0"
fi
(cd "$work" && "$exe" --export json nothing.rec > /dev/null 2>&1) && fail "an export without a database ended with status 0"

# --- a pipe in the database's place: refused at once, never waited on ------
piped=$(home piped)
mkfifo "$piped/vx.db"
launch piped 80 25 xterm-256color C.UTF-8 --stats
expect_ended 1
grep -q "not a plain file" "$work/piped/stderr" || fail "--stats on a pipe said \"$(cat "$work/piped/stderr")\""
(cd "$piped" && timeout 5 "$exe" --export csv > /dev/null 2> "$work/piped/export")
status=$?
[[ $status == 1 ]] || fail "--export on a pipe ended with status $status"
grep -q "not a plain file" "$work/piped/export" || fail "--export on a pipe said \"$(cat "$work/piped/export")\""

# --- a file size limit: the statistics fail once, practice and the record go on
launch -f 120 limited 80 25 xterm-256color C.UTF-8
to_menu
keys 3
wait_text 8 22 "Press Esc to exit or Enter to go to the next sample"
for n in 1 2 3 4 5 6; do
  poll 10 eval '[[ -z $(trimmed "$(text 2 9 78)") && -n $(trimmed "$(text 2 8 78)") ]]' ||
    fail "no new sample for line $n"
  sample=$(trimmed "$(text 2 8 78)")
  type_text "$sample"
  wait_text 2 9 "$sample"
  keys x
  wait_text 7 21 "Keys/min: "
done
keys Escape
wait_text 35 10 "Main Menu"
# The lines past the limit were lost: the run ends with status 1.
keys Escape
wait_for "typing this time."
keys x
wait_text 37 2 "Morvane"
keys x
expect_ended 1
limited=$(home limited)
[[ $(cat "$limited/vx.rec") =~ ^1\ [0-9]+$ ]] || fail "the record holds \"$(cat "$limited/vx.rec")\""
warnings=$(grep -c "morvane: the statistics were not saved: " "$work/limited/stderr")
[[ $warnings == 1 ]] || fail "not one warning of the statistics: $(cat "$work/limited/stderr")"
(( $(cd "$limited" && "$exe" --export csv | wc -l) >= 2 )) || fail "no line before the limit was kept"

echo "PASS: a line kept, the statistics screen and the export"
