#!/usr/bin/env bash
# A German learner in a real terminal: the drill on the German layout gives
# German words from its first line, whether the learner names the layout
# alone (--layout de.key, the English sample by default) or the English
# sample with it; every word of the line is one of the German word list or
# of the shipped German sample, never the English sample's "the" or "that".
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$@"

german=/usr/share/dict/ngerman
[[ -f $german ]] || fail "the German word list $german (wngerman, scripts/setup.sh) is not installed"

# expect_german: the drill's first line, every word German and not English.
expect_german() {
  wait_text 2 2 "Drill"
  wait_text 18 22 "Press Esc to exit"
  local line word english=0
  line=$(trimmed "$(text 2 8 78)")
  [[ -n $line ]] || fail "the drill shows no line to type"
  for word in $line; do
    grep -qxF -- "$word" "$german" || grep -qwF -- "$word" "$data/de.txt" ||
      fail "\"$word\" of the first line \"$line\" is no German word"
    grep -qxF -- "$word" /usr/share/dict/american-english 2> /dev/null && ((++english))
  done
  # German and English share a few words ("die", "was"), never most of a line.
  local words
  words=$(wc -w <<< "$line")
  ((english * 2 < words)) || fail "the first line \"$line\" reads as English"
  keys Escape
  wait_for "typing this time."
  keys x
  wait_text 37 2 "Morvane"
  keys x
  expect_ended 0
}

launch layout 80 25 xterm-256color C.UTF-8 --drill --layout de.key
expect_german

launch named 80 25 xterm-256color C.UTF-8 --drill vx.txt vxcourse.txt de.key
expect_german

echo "PASS: the drill on the German layout gives German words from the first line"
