#!/usr/bin/env bash
# A keyboard template given where the sample text goes ("morvane us.key"):
# the warning is written to the terminal before the tutor's screen is set up
# and again once it is given back, with no key awaited for it; the tutor
# goes on in between as it always does. With --layout no warning comes.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$@"

warning="morvane: us.key looks like a keyboard template; use --layout us.key"

# launch_to_pane NAME ARGUMENT...: the tutor with its standard error on the
# pane itself, held until go so that every byte it writes is recorded.
launch_to_pane() {
  local name=$1 dir run_in
  shift
  dir="$work/$name"
  run_in=$(home "$name")
  mkdir -p "$dir"
  {
    printf 'cd %q || exit 1\n' "$run_in"
    echo 'unset LC_ALL LC_CTYPE LC_MESSAGES'
    echo 'export TERM=xterm-256color LANG=C.UTF-8'
    echo 'stty -echo'
    printf 'until [[ -e %q ]]; do sleep 0.01; done\n' "$dir/go"
    printf '%q' "$exe"
    printf ' %q' "$@"
    printf '\necho $? > %q\n' "$dir/status"
    echo 'echo MORVANE-ENDED'
    echo 'exec cat > /dev/null'
  } > "$dir/run.sh"
  current=$name
  tm new-session -d -s "$name" -x 80 -y 25 "exec bash --norc --noprofile '$dir/run.sh'" ||
    fail "cannot open a tmux session"
  locate
  record_output
  go
}

# through_the_tutor: the demonstration cut short, the menu, Exit and the
# closing screens, back to the shell with status 0.
through_the_tutor() {
  to_menu
  keys Escape
  wait_for "typing this time."
  keys x
  wait_text 37 2 "Morvane"
  keys x
  poll 10 ended || fail "the tutor did not end"
  wait_for MORVANE-ENDED
  [[ $(status_of "$current") == 0 ]] || fail "the tutor ended with status $(status_of "$current")"
}

# offsets TEXT: the byte offsets at which the recorded output holds TEXT.
offsets() {
  perl -0777 -ne 'while (/\Q$ENV{FIND}\E/g) { print pos() - length($ENV{FIND}), "\n" }' \
    "$work/$current/output"
}

launch_to_pane warned us.key
through_the_tutor
mapfile -t said < <(FIND=$warning offsets)
mapfile -t entered < <(FIND=$'\e[?1049h' offsets)
mapfile -t left < <(FIND=$'\e[?1049l' offsets)
((${#said[@]} == 2)) || fail "the warning was written ${#said[@]} times, not twice"
((${#entered[@]} >= 1 && ${#left[@]} >= 1)) || fail "the tutor's own screen was not entered and left"
((said[0] < entered[0])) || fail "the first warning came after the tutor's screen was set up"
((said[1] > left[${#left[@]} - 1])) || fail "the second warning came before the screen was given back"
# Both stand on the shell's screen afterwards, above the shell's next words.
(($(pane_text | grep -cF -- "$warning") == 2)) || fail "the shell's screen does not show both warnings"

launch_to_pane unwarned --layout us.key
through_the_tutor
[[ -z $(FIND="looks like a keyboard template" offsets) ]] || fail "--layout us.key was warned of"
