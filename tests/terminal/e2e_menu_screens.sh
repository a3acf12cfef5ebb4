#!/usr/bin/env bash
# The drill and the results from the main menu in a real terminal: the row
# below the menu box names them; D opens the drill, a line is typed and Esc
# comes back to the menu; R shows the statistics with that line, any key
# comes back; Exit leaves with the record written and the line kept.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$@"

launch tour 80 25 xterm-256color C.UTF-8
to_menu
# The class server's client and the layout registry (TLS, Kerberos, LDAP,
# libxml2 and ICU behind them) are loaded only when they are needed: a tutor
# on a shipped keyboard with no server maps none of them.
pane_pid=$(tm display-message -p -t tour '#{pane_pid}')
tutor_pid=$(pgrep -P "$pane_pid" | head -1)
[[ -n $tutor_pid && $(readlink "/proc/$tutor_pid/exe") == "$(readlink -f "$exe")" ]] ||
  fail "the tutor's process is not found under the pane's shell"
for library in libpq libxkbregistry libxml2 libicu libgnutls libkrb5; do
  ! grep -q "/$library[.-]" "/proc/$tutor_pid/maps" || fail "the tutor at the menu has $library loaded"
done
wait_text 29 22 "D Drill   R Results   W Speed test"
expect_look 29 22 "95 44 -" "the drill's key (light magenta on blue)"
expect_look 31 22 "37 44 -" "the drill's name (light grey on blue)"
expect_look 39 22 "95 44 -" "the results' key"
expect_look 41 22 "37 44 -" "the results' name"

# --- D: the drill, one line, Esc back to the menu ------------------------------
keys D
wait_text 2 2 "Drill"
wait_text 18 22 "Press Esc to exit"
type_shown_line "the drill"
line=$shown_line
[[ $(text 7 21 72) == *"  Accuracy: 100%  WPM: "* ]] || fail "the score row is \"$(text 7 21 72)\""
keys Escape
wait_text 35 10 "Main Menu"
wait_text 29 22 "D Drill   R Results   W Speed test"

# --- R: the results, any key back to the menu ----------------------------------
keys r
wait_text 2 1 "Statistics"
expect_look 2 1 "93 44 -" "the title (yellow on blue)"
wait_for "1 lines, ${#line} keys"
wait_text 2 25 "Press any key to leave."
keys q
wait_text 35 10 "Main Menu"

leave_by_exit
home_dir=$(home tour)
[[ $(cat "$home_dir/vx.rec") == "1 "* ]] || fail "the record file holds \"$(cat "$home_dir/vx.rec")\""
[[ ! -s $work/tour/stderr ]] || fail "the tutor wrote to standard error: $(cat "$work/tour/stderr")"
csv=$(cd "$home_dir" && "$exe" --export csv) || fail "the CSV export failed"
[[ $(head -1 <<< "$csv") == *",wpm,wpm5,words,"* ]] || fail "the CSV header is \"$(head -1 <<< "$csv")\""
[[ $(wc -l <<< "$csv") == 2 && $csv == *",drill,"* ]] || fail "the drill line is not the one line kept: $csv"

echo "PASS: the drill and the results from the menu, and back"
