#!/usr/bin/env bash
# The terminal backend in a real terminal: runs the console demo in tmux
# sessions of a private tmux server and checks what the person sees (frame
# glyphs, colours, blinking, centring, the size notice), what the program
# reads (function keys, UTF-8, a quick lone Esc; keys typed while the notice
# shows are ignored), and that the terminal is given back on every way out (q, Ctrl-C,
# SIGTERM, Ctrl-Z and fg).
#
# Usage: bash console_backend.sh <morvane exe> <build dir> <source dir>
set -u

build=${2:?usage: console_backend.sh <morvane exe> <build dir> <source dir>}
demo="$build/tests/terminal/console_demo"
# tmux and this script read and write the screens as UTF-8.
export LC_ALL=C.UTF-8

[[ -x $demo ]] || { echo "FAIL: the demo program $demo is not built" >&2; exit 1; }
command -v tmux > /dev/null || { echo "FAIL: tmux is needed for this test" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/morvane-terminal.XXXXXX")
socket="morvane-$$"
tm() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() {
  tm kill-server 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT

current=""
fail() {
  echo "FAIL: $*" >&2
  if [[ -n $current ]]; then
    echo "--- the screen of session $current ---" >&2
    tm capture-pane -p -t "$current" >&2 2> /dev/null
    if [[ -s $work/$current/stderr ]]; then
      echo "--- standard error of the demo ---" >&2
      cat "$work/$current/stderr" >&2
    fi
  fi
  exit 1
}

tm start-server \; set -g exit-empty off \; set -g status off \; set -g escape-time 0 ||
  fail "cannot start a tmux server"

# start NAME COLUMNS ROWS TERM LANG [ARGUMENT]: the demo in a session of its
# own, run from a shell that notes the terminal modes before and after it.
start() {
  local name=$1 cols=$2 rows=$3 term=$4 lang=$5 argument=${6:-}
  local dir="$work/$name"
  mkdir -p "$dir"
  cat > "$dir/run.sh" << EOF
unset LC_ALL LC_CTYPE
export TERM=$term LANG=$lang
stty -g > "$dir/before"
"$demo" $argument 2> "$dir/stderr"
echo \$? > "$dir/status"
stty -g > "$dir/after"
echo DEMO-ENDED
exec sleep 60
EOF
  current=$name
  tm new-session -d -s "$name" -x "$cols" -y "$rows" "bash --norc --noprofile '$dir/run.sh'" ||
    fail "cannot open a tmux session"
}

screen() { tm capture-pane -p -t "$current"; }
colours() { tm capture-pane -p -e -t "$current"; }
row() { screen | sed -n "$1p"; }

# wait_for TEXT [SECONDS]: until the screen shows the text.
wait_for() {
  local text=$1 limit=${2:-5}
  local deadline=$((SECONDS + limit))
  while ((SECONDS <= deadline)); do
    screen | grep -qF -- "$text" && return 0
    sleep 0.02
  done
  fail "the screen did not show \"$text\" within $limit s"
}

# The demo ended with this status and left the terminal as it found it.
expect_ended() {
  local want=$1
  wait_for DEMO-ENDED
  local got
  got=$(cat "$work/$current/status")
  [[ $got == "$want" ]] || fail "the demo ended with status $got, not $want"
  cmp -s "$work/$current/before" "$work/$current/after" ||
    fail "the terminal modes were not restored: $(cat "$work/$current/before") became $(cat "$work/$current/after")"
  # The demo's own screen is gone: the shell's screen is back.
  screen | grep -q "Console check" && fail "the demo's screen is still shown after it ended"
  return 0
}

# The cell at column X, row Y of the screen (1-based).
cell() {
  local line
  line=$(row "$2")
  printf '%s' "${line:$(($1 - 1)):1}"
}

# The blinking cell shows and hides by itself while the program waits.
expect_blinking() {
  local x=$1 y=$2 glyph=$3 seen_glyph=0 seen_blank=0
  local deadline=$((SECONDS + 3))
  while ((SECONDS <= deadline && (seen_glyph == 0 || seen_blank == 0))); do
    case $(cell "$x" "$y") in
      "$glyph") seen_glyph=1 ;;
      " " | "") seen_blank=1 ;;
    esac
    sleep 0.05
  done
  ((seen_glyph && seen_blank)) || fail "the cell at ($x, $y) does not blink (shown: $seen_glyph, hidden: $seen_blank)"
}

demo_pid() {
  local shell_pid
  shell_pid=$(tm display-message -p -t "$current" '#{pane_pid}')
  ps -o pid= --ppid "$shell_pid" | awk '$1 != "" { print $1; exit }'
}

frame_top="╔$(printf '═%.0s' {1..78})╗"
frame_bottom="╚$(printf '═%.0s' {1..78})╝"

# --- 80 x 25, a 256-colour xterm, UTF-8 -----------------------------------
start xterm 80 25 xterm-256color C.UTF-8
wait_for "Keys:"
[[ $(row 1) == "$frame_top" ]] || fail "row 1 is not the top of the double frame: $(row 1)"
[[ $(row 24) == "$frame_bottom" ]] || fail "row 24 is not the bottom of the double frame: $(row 24)"
[[ $(row 2) == ║*║ ]] || fail "row 2 does not have the frame's sides: $(row 2)"
[[ $(row 9) == "║ Glyphs: ▓£é█"* ]] || fail "the CP437 glyphs are not shown as Unicode: $(row 9)"
# PC red 4 is the terminal's red 1; yellow 14 is bright yellow 11 (SGR 93).
colours | grep -q $'\e\[31mRed' || fail "\"Red\" is not shown in the terminal's red"
colours | grep -q $'\e\[93mYellow' || fail "\"Yellow\" is not shown in the terminal's bright yellow"
colours | grep -q $'\e\[97m\e\[44mBlue' || fail "\"Blue\" is not white on the terminal's blue"
expect_blinking 11 7 "@"

tm send-keys -t "$current" F1 Up End M-a BSpace Enter
tm send-keys -t "$current" -l "£é€"
wait_for "Keys: 0 59 0 72 0 79 0 30 8 13 156 130 "
started=$(date +%s%N)
tm send-keys -t "$current" Escape
wait_for "156 130 27 "
elapsed=$((($(date +%s%N) - started) / 1000000))
((elapsed < 300)) || fail "a lone Esc took $elapsed ms to arrive"
# Flow control, literal-next and quit characters reach the program as keys.
tm send-keys -t "$current" C-s C-q C-v C-o 'C-\'
wait_for "130 27 19 17 22 15 28 "
tm send-keys -t "$current" q
expect_ended 0

# --- centred in 100 x 30; too small; back again; Ctrl-C -------------------
start centred 100 30 xterm-256color C.UTF-8
wait_for "Keys:"
[[ $(row 3) == "          $frame_top" ]] || fail "the screen is not centred in 100 x 30: row 3 is $(row 3)"
[[ $(row 26) == "          $frame_bottom" ]] || fail "the screen is not centred in 100 x 30: row 26 is $(row 26)"
tm resize-window -t "$current" -x 70 -y 20
wait_for "Please make the terminal at least 80 x 25"
screen | grep -q "═" && fail "the screen is still drawn in a terminal too small for it"
# A key typed while the notice shows is ignored, as the notice says; the
# next one, with the screen back, is read.
wait_for "Keys typed now are ignored."
# The key is known to have reached the demo once it has read one byte more
# (it reads nothing else meanwhile).
pid=$(demo_pid)
bytes_read() { awk '$1 == "rchar:" { print $2 }' "/proc/$pid/io"; }
read_before=$(bytes_read)
tm send-keys -t "$current" x
deadline=$((SECONDS + 5))
until (($(bytes_read) > read_before)) || ((SECONDS > deadline)); do sleep 0.02; done
(($(bytes_read) > read_before)) || fail "the demo did not read the key typed under the notice"
tm resize-window -t "$current" -x 80 -y 25
wait_for "Keys:"
[[ $(row 1) == "$frame_top" ]] || fail "the screen did not come back after the resize: $(row 1)"
screen | grep -q "Keys: 120" && fail "a key typed while the notice showed was acted on"
tm send-keys -t "$current" y
wait_for "Keys: 121 "
tm send-keys -t "$current" C-c
expect_ended 130

# --- 8 colours (TERM=screen): bright colours through bold; SIGTERM --------
start eight 80 25 screen C.UTF-8
wait_for "Keys:"
[[ $(row 1) == "$frame_top" ]] || fail "row 1 is not the top of the double frame: $(row 1)"
colours | grep -q $'\e\[31mRed' || fail "\"Red\" is not shown in red on an 8-colour terminal"
colours | grep -q $'\e\[1m\e\[33mYellow' || fail "\"Yellow\" is not bold dark yellow on an 8-colour terminal"
expect_blinking 11 7 "@"
pid=$(demo_pid)
[[ -n $pid ]] || fail "cannot find the demo's process"
kill -TERM "$pid"
expect_ended 143

# --- polling for a key between delays, as the start-up demonstration does --
start poll 80 25 xterm-256color C.UTF-8 --poll
wait_for "Ticks: 3"
tm send-keys -t "$current" k
# The key ends the polling, and the key read after it still gets it.
wait_for "Keys: 107 "
ticks=$(row 11)
sleep 0.2
[[ $(row 11) == "$ticks" ]] || fail "the polling went on after a key was waiting"
tm send-keys -t "$current" q
expect_ended 0

# Ctrl-C in the middle of a delay unwinds from it.
start poll-interrupted 80 25 xterm-256color C.UTF-8 --poll
wait_for "Ticks: 2"
tm send-keys -t "$current" C-c
expect_ended 130

# --- no UTF-8 (LANG=C): line-drawing characters and ASCII, no mojibake ----
start ascii 80 25 xterm-256color C
wait_for "Keys:"
# capture-pane shows line-drawing cells by their letters: l q k are the
# corners and the line of the alternate character set.
[[ $(row 1) == "lqqq"*"qqqk" ]] || fail "the frame is not drawn with line-drawing characters: $(row 1)"
[[ $(row 24) == "mqqq"*"qqqj" ]] || fail "the frame's bottom is not drawn with line-drawing characters: $(row 24)"
# Shade and pound from the line-drawing set, e acute as e, the block as #.
[[ $(row 9) == "x Glyphs: a}e#"* ]] || fail "the glyphs are not ASCII stand-ins: $(row 9)"
screen | LC_ALL=C grep -q '[^ -~]' && fail "the screen shows bytes that are not ASCII under LANG=C"
tm send-keys -t "$current" q
expect_ended 0

# --- Ctrl-Z in an interactive shell, then fg ------------------------------
current=suspend
mkdir -p "$work/suspend"
tm new-session -d -s suspend -x 80 -y 25 \
  "env -u LC_ALL TERM=xterm-256color LANG=C.UTF-8 PS1='ready\$ ' bash --norc --noprofile -i" ||
  fail "cannot open a tmux session"
wait_for 'ready$'
# One command a line: bash goes on with the rest of a list as soon as the
# demo in it is stopped.
tm send-keys -t suspend "stty -g > $work/suspend/before" Enter
deadline=$((SECONDS + 5))
until [[ -s $work/suspend/before ]] || ((SECONDS > deadline)); do sleep 0.02; done
tm send-keys -t suspend "$demo" Enter
wait_for "Keys:"
# The demo gives the screen back first and drops the keys still waiting
# after it: the shell is typed to only once the demo has stopped or ended.
suspended=$(demo_pid)
demo_state() { ps -o stat= -p "$suspended" 2> /dev/null; }
tm send-keys -t suspend a C-z
wait_for "Stopped"
tm send-keys -t suspend "stty -g > $work/suspend/stopped; fg" Enter
wait_for "Keys: 97 "
[[ $(row 1) == "$frame_top" ]] || fail "the screen was not redrawn after fg: $(row 1)"
cmp -s "$work/suspend/before" "$work/suspend/stopped" ||
  fail "the terminal modes were not restored while the demo was stopped"
# A second Ctrl-Z after fg gives the terminal back again.
tm send-keys -t suspend b
wait_for "Keys: 97 98 "
tm send-keys -t suspend C-z
deadline=$((SECONDS + 5))
until [[ $(tm display-message -p -t suspend '#{alternate_on}') == 0 ]] || ((SECONDS > deadline)); do sleep 0.02; done
[[ $(tm display-message -p -t suspend '#{alternate_on}') == 0 ]] || fail "the second Ctrl-Z did not give the terminal back"
until [[ $(demo_state) == T* ]] || ((SECONDS > deadline)); do sleep 0.02; done
[[ $(demo_state) == T* ]] || fail "the second Ctrl-Z did not stop the demo"
tm send-keys -t suspend "stty -g > $work/suspend/stopped-again; fg" Enter
deadline=$((SECONDS + 5))
until [[ -s $work/suspend/stopped-again ]] || ((SECONDS > deadline)); do sleep 0.02; done
cmp -s "$work/suspend/before" "$work/suspend/stopped-again" ||
  fail "the terminal modes were not restored while the demo was stopped the second time"
wait_for "Keys: 97 98 "
tm send-keys -t suspend q
# The shell's screen back, then the demo's end.
deadline=$((SECONDS + 5))
until [[ $(tm display-message -p -t suspend '#{alternate_on}') == 0 ]] || ((SECONDS > deadline)); do sleep 0.02; done
[[ $(tm display-message -p -t suspend '#{alternate_on}') == 0 ]] || fail "the demo did not give the screen back after fg and q"
until [[ $(demo_state) != [!Z]* ]] || ((SECONDS > deadline)); do sleep 0.02; done
[[ $(demo_state) != [!Z]* ]] || fail "the demo did not end after fg and q"
tm send-keys -t suspend "stty -g > $work/suspend/after" Enter
deadline=$((SECONDS + 5))
until [[ -s $work/suspend/after ]] || ((SECONDS > deadline)); do sleep 0.02; done
cmp -s "$work/suspend/before" "$work/suspend/after" ||
  fail "the terminal modes were not restored after the demo ended"

echo "PASS: terminal backend"
