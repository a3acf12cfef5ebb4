#!/usr/bin/env bash
# Ways out of the tutor other than Exit, in a real terminal: Ctrl-Z and fg in
# the middle of a page; a paste that runs past Exit, which the shell must
# not get; SIGTERM, Ctrl-C, SIGHUP, a closed window and every other signal
# that would end the program (SIGQUIT, SIGUSR1, SIGALRM, SIGPIPE, ...) in the
# middle of a course line, each saving the record (seconds and course
# position) and ending with 128 + the signal; a keyboard template or a
# course file that cannot be opened. The terminal is left as it was found
# every time.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$@"

# --- Ctrl-Z and fg: the terminal given back while stopped, the screen whole after
current=suspend
dir=$(home suspend)
tm new-session -d -s suspend -x 80 -y 25 \
  "cd '$dir' && env -u LC_ALL TERM=xterm-256color LANG=C.UTF-8 PS1='ready\$ ' bash --norc --noprofile -i" ||
  fail "cannot open a tmux session"
wait_for 'ready$'
# One command a line: bash would go on with the rest of a list once the
# tutor in it is stopped.
shell_does() {
  rm -f "$dir/$2"
  tm send-keys -t suspend "$1" Enter
  poll 10 test -s "$dir/$2" || fail "the shell did not run \"$1\""
}
shell_does "stty -g > before" before
tm send-keys -t suspend "$(printf '%q' "$exe")" Enter
to_menu
tutor=$(program_pid)
keys 4
wait_text 10 12 "How many lines would you practise?"
type_text 1
keys Enter
wait_text 1 2 1
line=$(text 3 2 78)
line=${line%"${line##*[! ]}"}
# The line is drawn at random and may be short ("Rain"): some of it is typed
# before Ctrl-Z and some after, and at least its last character is left, so
# that the line stays open until Enter.
((${#line} >= 3)) || fail "the page shows the line \"$line\", too short to type in two parts"
before_stop=$((${#line} - 2 < 5 ? ${#line} - 2 : 5))
after_stop=$((${#line} - 1 - before_stop < 3 ? ${#line} - 1 - before_stop : 3))
typing_from=$(now_ms)
type_text "${line:0:before_stop}"
wait_text 3 15 "${line:0:before_stop}"
page=$(appearance)
stopped_from=$(now_ms)
keys C-z
wait_for "Stopped"
shell_does "stty -g > stopped" stopped
# Time stopped is not practice.
sleep 3
cmp -s "$dir/before" "$dir/stopped" || fail "the terminal modes were not given back while the tutor was stopped"
[[ $(pane_flags suspend) == "$pristine_flags" ]] || fail "the pane's modes were not given back while the tutor was stopped"
tm send-keys -t suspend "fg" Enter
same_page() { [[ $(appearance) == "$page" ]]; }
poll 10 same_page || fail "the page did not come back whole after fg"
stopped_ms=$(($(now_ms) - stopped_from))
type_text "${line:before_stop:after_stop}"
wait_text 3 15 "${line:0:before_stop + after_stop}"
keys Enter
wait_for "Keys/min:"
typing_ms=$(($(now_ms) - typing_from - stopped_ms))
keys x
wait_text 35 10 "Main Menu"
keys Escape
wait_for "typing this time."
keys x x
# The shell's screen comes back first; the keys still waiting are dropped
# after it, so the shell is typed to only once the tutor has ended.
shell_screen() { [[ $(tm display-message -p -t suspend '#{alternate_on}') == 0 ]]; }
gone() { [[ $(ps -o stat= -p "$1" 2> /dev/null) != [!Z]* ]]; }
poll 10 shell_screen || fail "the screen was not given back after fg"
poll 10 gone "$tutor" || fail "the tutor did not end after fg"
shell_does 'echo $? > status; stty -g > after' after
[[ $(cat "$dir/status") == 0 ]] || fail "the tutor ended with status $(cat "$dir/status") after fg"
[[ $(cat "$dir/vx.rec") =~ ^[0-9]+\ ([0-9]+)$ ]] || fail "the record holds \"$(cat "$dir/vx.rec")\""
((BASH_REMATCH[1] * 1000 <= typing_ms + 1000)) ||
  fail "the record counts ${BASH_REMATCH[1]} s for $typing_ms ms of typing (and $stopped_ms ms stopped)"
cmp -s "$dir/before" "$dir/after" || fail "the terminal modes were not restored after the tutor ended"

# --- a paste that runs past Exit is not handed to the shell -----------------
tm send-keys -t suspend "$(printf '%q' "$exe")" Enter
to_menu
tutor=$(program_pid)
keys 0
wait_for "typing this time."
keys x
wait_text 37 2 "Morvane"
# The key that ends the last screen, then command lines, more than the
# tutor reads at once. The whole paste stays within one write as the kernel
# hands it on (2048 bytes): past that, its tail may come only after the
# tutor has ended, and is then the shell's as any key typed then. The shell
# runs in $dir.
filler=""
for n in {1..40}; do filler+=$(printf 'touch PASTED-%s\r' "$n"); done
((${#filler} > 256 && ${#filler} < 2047)) || fail "the paste is ${#filler} bytes"
tm set-buffer -b paste -- "x${filler}" \; paste-buffer -d -b paste -t suspend
poll 10 shell_screen || fail "the screen was not given back on the pasted Exit"
# Lines of the paste that reached the shell would run before this one.
poll 10 gone "$tutor" || fail "the tutor did not end on the pasted Exit"
shell_does 'echo alive > alive' alive
compgen -G "$dir/PASTED-*" > /dev/null && fail "the shell ran a pasted line: $(ls "$dir" | grep PASTED | head -3)"

# --- signals in the middle of a course line: the record is saved -----------
# interrupt NAME HOW STATUS: the tutor stands at course line 5 of a record
# holding 100 seconds, moves on to line 6, types for a while and is stopped.
interrupt() {
  local name=$1 how=$2 status=$3
  printf '5 100\n' > "$(home "$name")/vx.rec"
  launch "$name" 80 25 xterm-256color C.UTF-8
  to_menu
  keys 1
  wait_text 4 5 "The current line: 5"
  keys Space
  wait_text 4 5 "The current line: 6"
  local line started pid
  line=$(sed -n 6p "$data/vxcourse.txt")
  wait_text 2 8 "$line"
  pid=$(program_pid)
  started=$(now_ms)
  type_text "${line:0:3}"
  wait_text 2 9 "${line:0:3}"
  sleep 1.2
  case $how in
    key) keys C-c ;;
    close) tm kill-session -t "$name" ;;
    *) kill "-$how" "$pid" ;;
  esac
  local stopped
  stopped=$(now_ms)
  if [[ $how == close ]]; then
    poll 10 test -s "$work/$name/status" || fail "$name: the tutor did not end when its window closed"
    [[ $(status_of "$name") == "$status" ]] || fail "$name: the tutor ended with status $(status_of "$name"), not $status"
  else
    expect_ended "$status"
  fi
  local record seconds
  record=$(cat "$(home "$name")/vx.rec")
  [[ $record =~ ^6\ ([0-9]+)$ ]] || fail "$name: the record holds \"$record\", not line 6 and the seconds"
  seconds=$((BASH_REMATCH[1] - 100))
  ((seconds >= 1 && seconds <= (stopped - started) / 1000 + 1)) ||
    fail "$name: the record counts $seconds seconds for $((stopped - started)) ms of typing"
}
interrupt term TERM 143
interrupt ctrl-c key 130
interrupt hangup HUP 129
interrupt closed close 129
# Every other signal that would end the program, sent from outside.
for signal in QUIT USR1 USR2 ALRM PIPE XCPU XFSZ VTALRM PROF; do
  interrupt "sig-${signal,,}" "$signal" $((128 + $(kill -l "$signal")))
done

# --- a keyboard template that cannot be opened -----------------------------
launch template 80 25 xterm-256color C.UTF-8 vx.txt vxcourse.txt nosuch.key
expect_ended 1
[[ $(cat "$work/template/stderr") == "Error: nosuch.key can not open keyboard template --Quit now" ]] ||
  fail "standard error holds \"$(cat "$work/template/stderr")\", not the template's message"
[[ -e $(home template)/vx.rec ]] && fail "the record file was written although the template could not be opened"

# --- a course file that cannot be opened ------------------------------------
launch course 80 25 xterm-256color C.UTF-8 vx.txt nosuch-course.txt
wait_row 10 " abcdefghijklmnopqrstuvwxyz"
keys x
wait_text 10 10 "Error: nosuch-course.txt course can not open."
keys x
expect_ended 0
[[ -e $(home course)/vx.rec ]] && fail "the record file was written although the course could not be opened"

echo "PASS: suspend, signals and failed starts"
