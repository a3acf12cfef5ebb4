# Shared by the e2e_*.sh scripts, which run the built tutor in a real
# terminal: sessions of a private tmux server, typed into with send-keys and
# read back with capture-pane (-e for colours). Source it with the script's
# arguments:
#
#   source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$@"
#
# Positions given to the readers below are the tutor's own (column, row),
# 1-based on its 80 x 25 screen, wherever that screen sits in the pane.
set -u

exe=${1:?usage: script.sh <morvane exe> <build dir> <source dir>}
build=${2:?usage: script.sh <morvane exe> <build dir> <source dir>}
source_dir=${3:?usage: script.sh <morvane exe> <build dir> <source dir>}
data="$source_dir/data"
# tmux and these scripts read and write the screens as UTF-8; each session
# sets the locale that the tutor itself runs in.
export LC_ALL=C.UTF-8

[[ -x $exe ]] || { echo "FAIL: the tutor $exe is not built" >&2; exit 1; }
exe=$(realpath "$exe")
command -v tmux > /dev/null || { echo "FAIL: tmux is needed for this test" >&2; exit 1; }
command -v perl > /dev/null || { echo "FAIL: perl is needed for this test" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/morvane-e2e.XXXXXX")
socket="morvane-e2e-$$"
tm() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() {
  local panes pane deadline=$((SECONDS + 5))
  panes=$(tm list-panes -a -F '#{pane_pid}' 2> /dev/null)
  tm kill-server 2> /dev/null
  # Tutors still running save their records on the hang-up, and the shells
  # around them note how they ended: both finish before their files go.
  for pane in $panes; do
    while [[ $(ps -o stat= -p "$pane" 2> /dev/null) == [!Z]* ]] && ((SECONDS < deadline)); do
      sleep 0.02
    done
  done
  rm -rf "$work"
}
trap cleanup EXIT

# The session that the readers and key senders work on, and where the
# tutor's screen starts in its pane (0-based offsets).
current=""
ox=0
oy=0

fail() {
  echo "FAIL: $*" >&2
  if [[ -n $current ]] && tm has-session -t "=$current" 2> /dev/null; then
    echo "--- the screen of session $current ---" >&2
    tm capture-pane -p -t "$current" | cat -n >&2
  fi
  if [[ -n $current && -s $work/$current/stderr ]]; then
    echo "--- standard error of the tutor ---" >&2
    cat "$work/$current/stderr" >&2
  fi
  exit 1
}

tm start-server \; set -g exit-empty off \; set -g status off \; set -g escape-time 0 ||
  fail "cannot start a tmux server"

# The modes of a pane that a program may change and must give back: the
# alternate screen, the cursor, insert, keypad, mouse, origin and wrap modes.
pane_flags() {
  tm display-message -p -t "$1" \
    '#{alternate_on} #{cursor_flag} #{insert_flag} #{keypad_cursor_flag} #{keypad_flag} #{mouse_any_flag} #{origin_flag} #{wrap_flag} #{scroll_region_upper}'
}
tm new-session -d -s pristine -x 80 -y 25 "exec cat" || fail "cannot open a tmux session"
pristine_flags=$(pane_flags pristine)
tm kill-session -t pristine

# home NAME: the directory a session's tutor runs in (its record file is
# written there); fixtures go in before the launch.
home() {
  mkdir -p "$work/$1/home"
  printf '%s' "$work/$1/home"
}

# launch [-C OTHER] [-w] [-e NAME=VALUE] [-f BLOCKS] NAME COLUMNS ROWS TERM
# LANG [ARGUMENT...]: the tutor in a session of its own, run from a shell
# that notes the terminal modes before and after it, its exit status and its
# standard error. -C runs it in another session's home, to find the files
# that an earlier run left; -w holds it back until go, so that keys can be
# typed ahead of its start; -e sets a variable in its environment; -f limits
# the size of the files it writes (ulimit -f, in blocks of 1024 bytes).
launch() {
  local dir_of="" hold=0 limit="" settings=()
  while [[ $1 == -* ]]; do
    case $1 in
      -C)
        dir_of=$2
        shift
        ;;
      -e)
        settings+=("$2")
        shift
        ;;
      -w) hold=1 ;;
      -f)
        limit=$2
        shift
        ;;
    esac
    shift
  done
  local name=$1 cols=$2 rows=$3 term=$4 lang=$5
  shift 5
  local dir="$work/$name" run_in
  run_in=$(home "${dir_of:-$name}")
  mkdir -p "$dir"
  {
    printf 'cd %q || exit 1\n' "$run_in"
    echo 'unset LC_ALL LC_CTYPE LC_MESSAGES'
    printf 'export TERM=%q LANG=%q\n' "$term" "$lang"
    ((${#settings[@]} > 0)) && printf 'export %q\n' "${settings[@]}"
    printf 'stty -g > %q\n' "$dir/before"
    if ((hold)); then
      # Keys typed meanwhile wait, unechoed, for the tutor.
      echo 'stty -echo'
      printf 'until [[ -e %q ]]; do sleep 0.01; done\n' "$dir/go"
      printf 'stty "$(cat %q)"\n' "$dir/before"
    fi
    # The shell outlives a closed window, to note how the tutor ended; the
    # tutor itself starts with the hang-up signal as it would from any shell.
    echo "trap '' HUP"
    printf '(trap - HUP; '
    # -f BLOCKS: a file size limit (ulimit -f) for the tutor alone.
    [[ -n $limit ]] && printf 'ulimit -f %q; ' "$limit"
    printf 'exec %q' "$exe"
    (($# > 0)) && printf ' %q' "$@"
    printf ') 2> %q\n' "$dir/stderr"
    printf 'echo $? > %q\n' "$dir/status"
    echo 'trap - HUP'
    printf 'stty -g > %q 2> /dev/null\n' "$dir/after"
    echo 'echo MORVANE-ENDED'
    # Holds the pane open; ends when the terminal goes away.
    echo 'exec cat > /dev/null'
  } > "$dir/run.sh"
  current=$name
  tm new-session -d -s "$name" -x "$cols" -y "$rows" "exec bash --norc --noprofile '$dir/run.sh'" ||
    fail "cannot open a tmux session"
  locate
}

# Lets a tutor launched with -w start.
go() { touch "$work/$current/go"; }

use() {
  current=$1
  locate
}

# Finds the tutor's screen in the pane: centred when the pane is larger.
locate() {
  local size w h
  size=$(tm display-message -p -t "$current" '#{pane_width} #{pane_height}')
  w=${size% *}
  h=${size#* }
  if ((w >= 80 && h >= 25)); then
    ox=$(((w - 80) / 2))
    oy=$(((h - 25) / 2))
  else
    ox=0
    oy=0
  fi
}

resize() {
  tm resize-window -t "$current" -x "$1" -y "$2"
  locate
}

pane_text() { tm capture-pane -p -N -t "$current"; }
pane_colours() { tm capture-pane -p -e -N -t "$current"; }

# row Y: the tutor's row Y (its 80 columns, trailing blanks dropped).
row() {
  local line
  line=$(pane_text | sed -n "$(($1 + oy))p")
  line=${line:ox:80}
  printf '%s' "${line%"${line##*[! ]}"}"
}

# text X Y LENGTH: that many characters of row Y from column X.
text() {
  local line
  line=$(pane_text | sed -n "$(($2 + oy))p")
  line="${line:ox:80}$(printf '%80s' '')"
  printf '%s' "${line:$(($1 - 1)):$3}"
}

cell() { text "$1" "$2" 1; }

# poll SECONDS COMMAND...: until the command succeeds or the time is up.
poll() {
  local limit=$1
  shift
  local deadline=$((SECONDS + limit))
  until "$@"; do
    ((SECONDS > deadline)) && return 1
    sleep 0.02
  done
}

shows() { pane_text | grep -qF -- "$1"; }
row_is() { [[ $(row "$1") == $2 ]]; }
text_is() { [[ $(text "$1" "$2" "${#3}") == "$3" ]]; }

# wait_for TEXT [SECONDS]: until the pane shows the text somewhere.
wait_for() {
  poll "${2:-10}" shows "$1" || fail "the screen did not show \"$1\" within ${2:-10} s"
}

hides() { ! shows "$1"; }
wait_gone() {
  poll "${2:-10}" hides "$1" || fail "the screen still shows \"$1\" after ${2:-10} s"
}

# wait_row Y PATTERN [SECONDS]: until row Y matches the shell pattern.
wait_row() {
  poll "${3:-10}" row_is "$1" "$2" || fail "row $1 is \"$(row "$1")\", not \"$2\""
}

# wait_text X Y TEXT [SECONDS]: until the text stands at (X, Y).
wait_text() {
  poll "${4:-10}" text_is "$1" "$2" "$3" ||
    fail "($1, $2) shows \"$(text "$1" "$2" "${#3}")\", not \"$3\""
}

keys() { tm send-keys -t "$current" "$@"; }
# type_text TEXT: the characters as typed, none taken for a key name. tmux
# would take a ; that ends an argument for the end of its command, so a
# text's last ; goes as a byte of its own.
type_text() {
  if [[ $1 == *";" ]]; then
    [[ ${#1} -gt 1 ]] && type_text "${1%;}"
    tm send-keys -t "$current" -H 3b
  else
    tm send-keys -t "$current" -l -- "$1"
  fi
}
# trimmed TEXT: without its trailing blanks.
trimmed() { printf '%s' "${1%"${1##*[! ]}"}"; }
# type_shown_line WHAT: the line shown on row 8 typed in full (kept in
# shown_line), then the key that shows its score; fails naming WHAT when no
# line comes.
type_shown_line() {
  poll 10 eval '[[ -n $(trimmed "$(text 2 8 78)") ]]' || fail "$1 shows no line to type"
  shown_line=$(trimmed "$(text 2 8 78)")
  type_text "$shown_line"
  wait_text 2 9 "$shown_line"
  keys x
  wait_text 7 21 "Keys/min: "
}
# send_bytes HEX...: exactly these bytes, as a terminal would send them.
send_bytes() { tm send-keys -t "$current" -H "$@"; }

now_ms() {
  local t=${EPOCHREALTIME/./}
  printf '%s' $((t / 1000))
}

# cells: every cell that the pane reports within the tutor's screen, one a
# line: "X Y FG BG FLAGS GLYPH". FG and BG are SGR colours (39 and 49 the
# terminal's own, 30..37 and 40..47, 90..97 and 100..107 bright, 38;5;N and
# 48;5;N); FLAGS holds b (bold), k (blink), r (reverse), a (line drawing),
# or is "-". Cells the terminal only cleared, past the last one written on
# their row, are not reported.
cells() {
  pane_colours | perl -e '
    use strict; use warnings;
    binmode STDIN, ":encoding(UTF-8)"; binmode STDOUT, ":encoding(UTF-8)";
    my ($ox, $oy) = @ARGV;
    my %s;
    sub reset_all { %s = (fg => "39", bg => "49", b => 0, k => 0, r => 0, a => 0) }
    reset_all();
    sub sgr {
      my @p = map { $_ eq "" ? 0 : $_ } split /;/, $_[0], -1;
      @p = (0) unless @p;
      while (@p) {
        my $p = shift @p;
        if ($p == 0) { my $a = $s{a}; reset_all(); $s{a} = $a }
        elsif ($p == 1) { $s{b} = 1 } elsif ($p == 22) { $s{b} = 0 }
        elsif ($p == 5 || $p == 6) { $s{k} = 1 } elsif ($p == 25) { $s{k} = 0 }
        elsif ($p == 7) { $s{r} = 1 } elsif ($p == 27) { $s{r} = 0 }
        elsif (($p >= 30 && $p <= 37) || ($p >= 90 && $p <= 97) || $p == 39) { $s{fg} = $p }
        elsif (($p >= 40 && $p <= 47) || ($p >= 100 && $p <= 107) || $p == 49) { $s{bg} = $p }
        elsif ($p == 38 || $p == 48) {
          my $k = $p == 38 ? "fg" : "bg";
          my $mode = shift(@p) // 5;
          if ($mode == 5) { $s{$k} = "$p;5;" . (shift(@p) // 0) }
          else { $s{$k} = "$p;2;" . join ";", splice(@p, 0, 3) }
        }
      }
    }
    my $y = 0;
    while (my $line = <STDIN>) {
      chomp $line; $y++;
      my $x = 0;
      while (length $line) {
        if ($line =~ s/^\e\[([0-9;:]*)m//) { sgr($1); next }
        if ($line =~ s/^\e\(([0B])//) { $s{a} = $1 eq "0" ? 1 : 0; next }
        if ($line =~ s/^\x0e//) { $s{a} = 1; next }
        if ($line =~ s/^\x0f//) { $s{a} = 0; next }
        if ($line =~ s/^\e[\x20-\x2f]*[\x30-\x7e]//) { next }
        if ($line =~ s/^\e\[[\x30-\x3f]*[\x20-\x2f]*[\x40-\x7e]//) { next }
        $line =~ s/^(.)//s;
        my $ch = $1;
        $x++;
        my ($cx, $cy) = ($x - $ox, $y - $oy);
        next if $cx < 1 || $cx > 80 || $cy < 1 || $cy > 25;
        my $f = join "", map { $s{$_} ? $_ : "" } qw(b k r a);
        print "$cx $cy $s{fg} $s{bg} ", ($f eq "" ? "-" : $f), " $ch\n";
      }
    }' "$ox" "$oy"
}

# appearance: what the person sees: the text of every row and the colours of
# every glyph that is not blank, however the terminal came to show them
# (written or cleared blanks, a redraw or a diff).
appearance() {
  pane_text | sed 's/ *$//'
  cells | awk '$6 != ""'
}

# look X Y: "FG BG FLAGS" of one cell ("none" when the pane reports none).
look() {
  local found
  found=$(cells | awk -v x="$1" -v y="$2" '$1 == x && $2 == y { print $3, $4, $5; exit }')
  printf '%s' "${found:-none}"
}

# expect_look X Y "FG BG FLAGS" WHAT: the cell's colours, polled briefly so
# that a blinking cell is caught in either half.
looks_as() { [[ $(look "$1" "$2") == "$3" ]]; }
expect_look() {
  poll 3 looks_as "$1" "$2" "$3" || fail "$4 at ($1, $2) looks \"$(look "$1" "$2")\", not \"$3\""
}

# expect_blinking X Y GLYPH WHAT: the cell shows the glyph and a blank in turn.
expect_blinking() {
  local x=$1 y=$2 glyph=$3 seen_glyph=0 seen_blank=0
  local deadline=$((SECONDS + 4))
  while ((SECONDS <= deadline && (seen_glyph == 0 || seen_blank == 0))); do
    case $(cell "$x" "$y") in
      "$glyph") seen_glyph=1 ;;
      " ") seen_blank=1 ;;
    esac
    sleep 0.03
  done
  ((seen_glyph && seen_blank)) ||
    fail "$4 at ($x, $y) does not blink (glyph seen: $seen_glyph, blank seen: $seen_blank)"
}

# The process of the tutor running in the current session.
program_pid() {
  local shell_pid
  shell_pid=$(tm display-message -p -t "$current" '#{pane_pid}')
  ps -o pid= --ppid "$shell_pid" | awk 'NR == 1 { print $1 }'
}

# bytes_read PID: how many bytes the process has read so far, from its
# terminal and its files alike.
bytes_read() { awk '$1 == "rchar:" { print $2 }' "/proc/$1/io"; }
# wait_read PID BYTES: until the process has read that many bytes in all.
# Keys that are to show nothing are known to have reached the tutor only
# so: at a screen that reads no file, its reads are the keys.
has_read() { (($(bytes_read "$1") >= $2)); }
wait_read() {
  poll 10 has_read "$1" "$2" || fail "the tutor has read $(bytes_read "$1") bytes, not $2"
}

# wakeups: how often the tutor has been woken from a wait so far.
wakeups() { awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$1/status"; }

# record_output: from now on the bytes that the tutor writes to the terminal
# are kept; output_size tells how many have come.
record_output() { tm pipe-pane -o -t "$current" "cat >> '$work/$current/output'"; }
output_size() { stat -c %s "$work/$current/output" 2> /dev/null || echo 0; }

status_of() { cat "$work/$1/status" 2> /dev/null; }
ended() { [[ -s $work/$current/status ]]; }

# expect_ended STATUS: the tutor ended with that status and left the terminal
# as it found it: the same terminal modes, the same pane modes, the shell's
# own screen back, and the shell's next words in the terminal's own colours.
expect_ended() {
  poll 10 ended || fail "the tutor did not end"
  wait_for MORVANE-ENDED
  local got
  got=$(status_of "$current")
  [[ $got == "$1" ]] || fail "the tutor ended with status $got, not $1"
  cmp -s "$work/$current/before" "$work/$current/after" ||
    fail "the terminal modes were not restored: $(cat "$work/$current/before") became $(cat "$work/$current/after")"
  local flags
  flags=$(pane_flags "$current")
  [[ $flags == "$pristine_flags" ]] ||
    fail "the pane's modes (alternate screen, cursor, keypad, ...) are \"$flags\", not \"$pristine_flags\""
  local others
  others=$(pane_text | grep -v '^ *$' | grep -v '^MORVANE-ENDED *$')
  [[ -z $others ]] || fail "the tutor's screen is still shown after it ended"
  pane_colours | grep -q $'\e\[[0-9;]*mMORVANE-ENDED' &&
    fail "the shell's words after the tutor are not in the terminal's own colours"
  return 0
}

# to_menu: one key cuts the start-up demonstration short and leads on to the
# total-time report; one more passes it.
to_menu() {
  wait_row 10 " abcdefghijklmnopqrstuvwxyz"
  keys x
  wait_for "The total time you spent on practice was:"
  keys x
  wait_text 35 10 "Main Menu"
}

# leave_by_exit: from the main menu through Exit, the time report and the
# closing screen back to the shell, ending with status 0.
leave_by_exit() {
  keys Escape
  wait_for "typing this time."
  keys x
  wait_text 37 2 "Morvane"
  keys x
  expect_ended 0
}

# The frame rows that the screens draw with drawBox from column 1 to 80.
frame_top="╔$(printf '═%.0s' {1..78})╗"
frame_bottom="╚$(printf '═%.0s' {1..78})╝"

# Run by itself (CTest runs every script here), this file checks its readers
# against a pane whose contents are known: the offsets of a centred screen,
# colours, bold, reverse, blink, line drawing and UTF-8 text, and the pane
# modes that a program leaves behind.
if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
  current=known
  mkdir -p "$work/known"
  cat > "$work/known/draw.sh" << 'DRAW'
printf '\e[3;11H\e[1;33;44mA\e[0;7mB\e[0;5;38;5;200;48;5;17mC\e[0m\e(0q\e(BD'
printf '\e[4;11H\303\251\302\243\e[30;47mx\e[0m'
printf '\e[?1049h\e[?25l\e[1;1H\e[2J\e[4;12Hon the other screen'
exec cat
DRAW
  tm new-session -d -s known -x 100 -y 30 "bash --norc --noprofile '$work/known/draw.sh'" ||
    fail "cannot open a tmux session"
  locate
  ((ox == 10 && oy == 2)) || fail "a 100 x 30 pane puts the screen at offsets $ox, $oy"
  wait_text 2 2 "on the other screen"
  [[ $(pane_flags known) != "$pristine_flags" ]] || fail "the pane modes do not show the other screen and the hidden cursor"
  tm kill-session -t known
  tm new-session -d -s known -x 100 -y 30 \
    "sed '/1049h/d' '$work/known/draw.sh' > '$work/known/plain.sh'; bash --norc --noprofile '$work/known/plain.sh'"
  wait_text 1 2 "é£x"
  [[ $(text 1 1 5) == "ABCqD" ]] || fail "row 1 reads \"$(text 1 1 5)\""
  [[ $(look 1 1) == "33 44 b" ]] || fail "bold yellow on blue reads \"$(look 1 1)\""
  [[ $(look 2 1) == "39 49 r" ]] || fail "reverse video reads \"$(look 2 1)\""
  [[ $(look 3 1) == "38;5;200 48;5;17 k" ]] || fail "blinking 256 colours read \"$(look 3 1)\""
  [[ $(look 4 1) == "39 49 a" && $(look 5 1) == "39 49 -" ]] || fail "line drawing reads \"$(look 4 1)\", then \"$(look 5 1)\""
  [[ $(look 3 2) == "30 47 -" && $(cell 2 2) == "£" ]] || fail "row 2 reads \"$(cell 2 2)\" and \"$(look 3 2)\""
  [[ $(look 9 9) == none ]] || fail "a cell never written reads \"$(look 9 9)\""
  echo "PASS: the readers of the terminal"
fi
