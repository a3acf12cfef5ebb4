#!/usr/bin/env bash
# Speech heard, not only logged: ALSA's file plugin stands for the sound
# card, so that what eSpeak NG and speech-dispatcher play is written to a
# file of the session's own, and the test finds in it, after a key, sound
# that lasts about as long as eSpeak NG's own rendering of the key's phrase.
# A speech server that accepts and never answers: the tutor speaks with
# eSpeak NG, ends within a second of Exit and of SIGTERM and SIGHUP, and its
# log holds the session. A speech-dispatcher of the test's own speaks too;
# so do the drill and the statistics screen.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$@"

probe="$build/tests/audio_probe"
[[ -x $probe ]] || fail "the sound probe $probe is not built"
command -v speech-dispatcher > /dev/null || fail "speech-dispatcher is needed for this test (scripts/setup.sh)"

# sound_card NAME: an ALSA configuration whose default device appends raw
# samples to a file in $work/NAME/sound/, through a pipe, so that each time
# the device is opened again the sound goes on in the one file; its path.
sound_card() {
  mkdir -p "$work/$1/sound"
  cat > "$work/$1/asound.conf" << EOF
pcm.!default {
  type file
  slave.pcm { type null }
  file "|cat >> $work/$1/sound/sound-%r-%c-%b.raw"
  format "raw"
}
EOF
  printf '%s' "$work/$1/asound.conf"
}
: > "$work/no-sound.conf"

sound_size() { "$probe" size "$work/$1/sound"; }
# quiet NAME: until nothing more has been written for half a second.
quiet() {
  local before after
  before=$(sound_size "$1")
  while :; do
    sleep 0.5
    after=$(sound_size "$1")
    ((after == before)) && return 0
    before=$after
  done
}

# expect_heard CARD KEYS PHRASE LANGUAGE: once the sound card is quiet, the
# keys are typed into the current session; sound must follow, begin after
# them and last within 30 % of eSpeak NG's own rendering of the phrase.
expect_heard() {
  local name=$1 typed=$2 phrase=$3 language=$4 from own heard
  quiet "$name"
  from=$(sound_size "$name")
  type_text "$typed"
  poll 5 eval '(($(sound_size "$name") > from))' || fail "$name: no sound came after \"$typed\""
  quiet "$name"
  heard=$("$probe" heard "$work/$name/sound" "$from")
  own=$("$probe" render "$language" "$phrase") || fail "eSpeak NG can not render \"$phrase\""
  ((own > 200)) || fail "eSpeak NG's own \"$phrase\" lasts only $own ms"
  ((heard * 10 >= own * 7 && heard * 10 <= own * 13)) ||
    fail "$name: after \"$typed\" $heard ms of sound were heard; eSpeak NG's \"$phrase\" lasts $own ms"
  echo "$name: after \"$typed\", $heard ms of sound; eSpeak NG's own \"$phrase\": $own ms"
}

# leave_within_a_second: Exit from the menu through the closing screen; the
# tutor must be gone within a second of the last key.
leave_within_a_second() {
  keys Escape
  wait_for "typing this time."
  keys x
  wait_text 37 2 "Morvane"
  local pid start
  pid=$(program_pid)
  start=$(now_ms)
  keys x
  poll 5 eval '! kill -0 '"$pid"' 2> /dev/null' || fail "the tutor did not end after Exit"
  local took=$(($(now_ms) - start))
  ((took < 1000)) || fail "the tutor took $took ms to end after Exit"
  expect_ended 0
}

# A speech server that takes every connection and never says a word.
mute="$work/mute.sock"
perl -MIO::Socket::UNIX -e '
  my $s = IO::Socket::UNIX->new(Type => SOCK_STREAM(), Local => $ARGV[0], Listen => 8) or die $!;
  my @held;
  while (my $c = $s->accept) { push @held, $c }' "$mute" &
mute_pid=$!
poll 5 test -S "$mute" || fail "the mute speech server did not start"
speechd_pid=""
stop_servers() {
  kill "$mute_pid" 2> /dev/null
  [[ -n $speechd_pid ]] && kill "$speechd_pid" 2> /dev/null
  cleanup
}
trap stop_servers EXIT

# Under the sanitizers, a leak inside libspeechd is not the tutor's.
lsan="LSAN_OPTIONS=suppressions=$source_dir/tests/terminal/speechd.supp:fast_unwind_on_malloc=0:print_suppressions=0"

sentence="Jack's dog ran."
# --- a server that never answers: eSpeak NG speaks --------------------------------
printf '%s\n' "$sentence" > "$(home mute)/sample.txt"
card=$(sound_card mute)
launch -e "$lsan" -e "SPEECHD_ADDRESS=unix_socket:$mute" -e "ALSA_CONFIG_PATH=$card" \
  mute 80 25 xterm-256color C.UTF-8 --speak --speech-log "$work/mute.log" sample.txt
to_menu
keys 3
wait_text 2 8 "$sentence"
# x for the J: the key expected is said.
expect_heard mute x "capital J, right index finger" en
keys Escape
wait_text 35 10 "Main Menu"
leave_within_a_second
[[ $(cat "$work/mute/stderr") == "morvane: speech was slow to answer: speech-dispatcher: did not answer within 1 s; spoke with eSpeak NG" ]] ||
  fail "with a mute server the tutor said \"$(cat "$work/mute/stderr")\""
said=$(cut -f2- "$work/mute.log")
for expected in "Morvane. Press any key" "Sentence Practice" "capital J, right index finger" \
  "Morvane. Version 4.0. Press any key"; do
  grep -qxF -- "$expected" <<< "$said" || fail "the speech log does not hold \"$expected\"; it holds:
$said"
done
echo "PASS: a server that never answers, eSpeak NG heard"

# --- SIGTERM and SIGHUP end it as they would without speech -----------------------
for signal in TERM:143 HUP:129; do
  name=signal-${signal%:*}
  launch -e "$lsan" -e "SPEECHD_ADDRESS=unix_socket:$mute" -e "ALSA_CONFIG_PATH=$work/no-sound.conf" \
    "$name" 80 25 xterm-256color C.UTF-8 --speak
  # At once, while the server is still being waited for.
  wait_row 10 " abcdefghijklmnopqrstuvwxyz"
  pid=$(program_pid)
  start=$(now_ms)
  kill "-${signal%:*}" "$pid"
  poll 5 eval '! kill -0 '"$pid"' 2> /dev/null' || fail "$name: the tutor did not end"
  took=$(($(now_ms) - start))
  ((took < 1000)) || fail "$name: the tutor took $took ms to end"
  expect_ended "${signal#*:}"
done
echo "PASS: SIGTERM and SIGHUP end a tutor whose speech server never answers"

# --- a speech-dispatcher of the test's own ----------------------------------------
mkdir -p "$work/speechd/modules" "$work/speechd/log"
cat > "$work/speechd/speechd.conf" << EOF
LogLevel 3
LogDir "$work/speechd/log"
AudioOutputMethod "alsa"
AudioALSADevice "default"
AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"
DefaultModule espeak-ng
DefaultLanguage "en"
EOF
: > "$work/speechd/modules/espeak-ng.conf"
server_card=$(sound_card speechd)
ALSA_CONFIG_PATH=$server_card speech-dispatcher -s -t 0 -C "$work/speechd" -c unix_socket \
  -S "$work/speechd.sock" -P "$work/speechd.pid" > "$work/speechd/out" 2>&1 &
speechd_pid=$!
poll 10 test -S "$work/speechd.sock" || fail "speech-dispatcher did not start: $(cat "$work/speechd/out")"
printf '%s\n' "$sentence" > "$(home served)/sample.txt"
# The tutor itself has no sound device: what is heard is the server's.
launch -e "$lsan" -e "SPEECHD_ADDRESS=unix_socket:$work/speechd.sock" -e "ALSA_CONFIG_PATH=$work/no-sound.conf" \
  served 80 25 xterm-256color C.UTF-8 --speak sample.txt
to_menu
keys 3
wait_text 2 8 "$sentence"
expect_heard speechd x "capital J, right index finger" en
keys Escape
wait_text 35 10 "Main Menu"
leave_within_a_second
[[ ! -s $work/served/stderr ]] || fail "with speech-dispatcher the tutor said \"$(cat "$work/served/stderr")\""
echo "PASS: speech-dispatcher of the test's own heard"

# --- the drill and the statistics screen, spoken ------------------------------------
card=$(sound_card drill)
launch -e "$lsan" -e "SPEECHD_ADDRESS=unix_socket:$work/no-server.sock" -e "ALSA_CONFIG_PATH=$card" \
  drill 80 25 xterm-256color C.UTF-8 --speak --speech-log "$work/drill.log" --drill vx.txt vxcourse.txt colemak.key
wait_text 4 5 "Focus: e"
line=$(trimmed "$(text 2 8 78)")
[[ -n $line ]] || fail "the drill shows no line to type"
# A key no line of the drill holds: the key expected is said.
expect_heard drill q "${line:0:1}, $(case ${line:0:1} in
  e) echo right middle finger ;; t) echo left index finger ;; s) echo left middle finger ;;
  n) echo right index finger ;; a) echo left little finger ;; i) echo right ring finger ;;
  *) fail "the drill's line begins with \"${line:0:1}\"" ;; esac)" en
keys Escape
wait_for "typing this time."
keys x
wait_text 37 2 "Morvane"
keys x
expect_ended 0
grep -q $'\tFocus key e, ' "$work/drill.log" || fail "the drill's focus is not in the speech log: $(cat "$work/drill.log")"

card=$(sound_card stats)
launch -C drill -e "$lsan" -e "SPEECHD_ADDRESS=unix_socket:$work/no-server.sock" -e "ALSA_CONFIG_PATH=$card" \
  stats 80 25 xterm-256color C.UTF-8 --speak --speech-log "$work/stats.log" --stats vx.txt vxcourse.txt colemak.key
wait_text 2 25 "Press any key to leave."
poll 5 eval '(($(sound_size stats) > 0))' || fail "the statistics screen was not heard"
keys x
expect_ended 0
grep -q $'\tStatistics. Practice time ' "$work/stats.log" ||
  fail "the statistics are not in the speech log: $(cat "$work/stats.log")"
echo "PASS: the drill and the statistics screen heard"
