#!/usr/bin/env bash
# Speech in a real terminal. --speech-log: the menu, a sentence line typed
# with one error, and Exit, each message in the log as the milliseconds since
# start, a tab and the text. --speak where nothing can speak (no
# speech-dispatcher server, no sound device): the tutor works silently and
# says why once the terminal is given back. --screen-reader: a key sends
# only its echo, not a redrawn keyboard, and the cursor stands where the
# next character goes.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$@"

sentence="Jack's dog ran."
for name in logged full silent reader normal; do
  printf '%s\n' "$sentence" > "$(home "$name")/sample.txt"
done

# type_line_with_error: the sentence with x struck for its d.
type_line_with_error() {
  type_text "Jack's "
  type_text "x"
  type_text "og ran."
}

# --- the speech log -----------------------------------------------------------
log="$work/speech.log"
launch logged 80 25 xterm-256color C.UTF-8 --speech-log "$log" sample.txt
to_menu
keys 3
wait_text 2 8 "$sentence"
type_line_with_error
wait_text 2 9 "Jack's xog ran."
keys x
wait_for "Keys/min:"
keys Escape
wait_text 35 10 "Main Menu"
leave_by_exit
[[ -s $work/logged/stderr ]] && fail "with a speech log alone the tutor wrote: $(cat "$work/logged/stderr")"

mapfile -t lines < "$log"
((${#lines[@]} > 0)) || fail "the speech log is empty"
last=0
for line in "${lines[@]}"; do
  [[ $line =~ ^([0-9]+)$'\t'(.+)$ ]] || fail "the speech log line \"$line\" is not milliseconds, a tab and a text"
  ((BASH_REMATCH[1] >= last)) || fail "the speech log goes back in time at \"$line\""
  last=${BASH_REMATCH[1]}
done
texts=$(cut -f2- "$log")
expect_said() {
  grep -qxF -- "$1" <<< "$texts" || fail "the speech log does not say \"$1\"; it says:
$texts"
}
expect_said "Morvane. Press any key"
expect_said "The total time you spent on practice was 0 hours 0 minutes 0 seconds. Press any key"
expect_said "Main Menu. 1 Course, 2 Letter Practice, 3 Sentence Practice, 4 Text Practice, 5 File, 6 Help, 0 Exit, D Drill, R Results"
expect_said "Sentence Practice"
expect_said "capital Jack apostrophe s, dog, ran full stop"
expect_said "d, left middle finger"
grep -qE '^[0-9]+ keys a minute, 93 percent' <<< "$texts" ||
  fail "the speech log has no score of 93 percent; it says:
$texts"
grep -q "^You spent 0 hours 0 minutes [0-9]* seconds\? typing this time. Press any key$" <<< "$texts" ||
  fail "the speech log has no closing time report"
expect_said "Morvane. Version 4.0. Press any key"
# In the order they were said.
order=$(grep -E '^(Main Menu|Sentence Practice|capital Jack|d, left|[0-9]+ keys a minute|You spent)' <<< "$texts" |
  sed -E 's/^[0-9]+ keys a minute.*/score/' | cut -c1-10 | tr '\n' '|')
[[ $order == "Main Menu.|Sentence P|capital Ja|d, left mi|score|capital Ja|Main Menu.|You spent |" ]] ||
  fail "the speech log's messages are out of order: $order"
echo "PASS: the speech log"

# A log that can not be written stops the tutor before it takes the terminal.
out=$("$exe" --speech-log "$work/no/such/dir/said.log" 2>&1 < /dev/null)
status=$?
((status == 1)) || fail "an unwritable speech log ended the tutor with status $status, not 1"
[[ $out == "morvane: can not write the speech log '$work/no/such/dir/said.log': No such file or directory" ]] ||
  fail "an unwritable speech log said \"$out\""

# A log that fills the disk: one line at the end, and the run goes on as it would.
launch full 80 25 xterm-256color C.UTF-8 --speech-log /dev/full sample.txt
to_menu
leave_by_exit
[[ $(cat "$work/full/stderr") == "morvane: could not write the speech log '/dev/full': No space left on device" ]] ||
  fail "a full disk under the speech log said \"$(cat "$work/full/stderr")\""
echo "PASS: a speech log that can not be written"

# --- speech asked for where none is possible ----------------------------------
: > "$work/no-alsa.conf"
# Under the sanitizers, a leak inside libspeechd is not the tutor's.
launch -e "SPEECHD_ADDRESS=unix_socket:$work/no-server.sock" -e "ALSA_CONFIG_PATH=$work/no-alsa.conf" \
  -e "LSAN_OPTIONS=suppressions=$source_dir/tests/terminal/speechd.supp:fast_unwind_on_malloc=0:print_suppressions=0" \
  silent 80 25 xterm-256color C.UTF-8 --speak sample.txt
to_menu
# Long enough for every way to be tried, even one that never answers.
sleep 1.5
keys 3
wait_text 2 8 "$sentence"
keys Escape
wait_text 35 10 "Main Menu"
leave_by_exit
why=$(cat "$work/silent/stderr")
[[ $why == "morvane: could not speak, so the tutor was silent: speech-dispatcher: "*"; eSpeak NG: no sound device"* ]] ||
  fail "without speech the tutor said \"$why\" on standard error"
echo "PASS: silent where nothing speaks, and why"

# --- screen-reader mode -------------------------------------------------------
# bytes_per_key NAME: types the sentence's first keys one at a time in the
# session and prints the bytes each sent, one a line; checks the cursor.
bytes_per_key() {
  use "$1"
  to_menu
  keys 3
  wait_text 2 8 "$sentence"
  sleep 0.3
  record_output
  local i size before
  for ((i = 0; i < 6; i++)); do
    before=$(output_size)
    type_text "${sentence:i:1}"
    wait_text $((2 + i)) 9 "${sentence:i:1}"
    sleep 0.15
    size=$(output_size)
    echo $((size - before))
    if [[ $1 == reader ]]; then
      local at
      at=$(tm display-message -p -t reader '#{cursor_x} #{cursor_y}')
      [[ $at == "$((ox + 2 + i)) $((oy + 8))" ]] ||
        fail "after key $((i + 1)) the cursor is at $at, not where the next character goes ($((ox + 2 + i)) $((oy + 8)))"
    fi
  done
}
launch reader 80 25 xterm-256color C.UTF-8 --screen-reader sample.txt
reader_bytes=$(bytes_per_key reader) || exit 1
launch normal 80 25 xterm-256color C.UTF-8 --no-blink sample.txt
normal_bytes=$(bytes_per_key normal) || exit 1
echo "bytes a key: with --screen-reader" $reader_bytes "; without" $normal_bytes
for b in $reader_bytes; do
  ((b > 0 && b <= 24)) || fail "with --screen-reader a key sent $b bytes: more than its echo"
done
more=0
for b in $normal_bytes; do ((b > 24)) && more=$((more + 1)); done
((more >= 4)) || fail "without --screen-reader the keys sent no more than their echo ($normal_bytes): the measure shows nothing"
use reader
keys Escape
wait_text 35 10 "Main Menu"
leave_by_exit
use normal
keys Escape
wait_text 35 10 "Main Menu"
leave_by_exit
echo "PASS: a screen reader's screen"
