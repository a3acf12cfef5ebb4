#!/usr/bin/env bash
# The File command in a real terminal: the tutor started without its sample
# text, the messages of the sentence and text items, a name that cannot be
# opened, a good name typed with a Backspace (sent as 8) in it, a bad name
# after it that leaves the good file in use, and Esc in the name field.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$@"

printf 'a quick line\n' > "$(home file)/oneline.txt"
launch file 80 25 xterm-256color C.UTF-8 nosuch.txt

wait_row 10 " abcdefghijklmnopqrstuvwxyz"
keys x
wait_text 10 10 "Error: nosuch.txt text can not open."
keys x
wait_for "The total time you spent on practice was:"
keys x
wait_text 35 10 "Main Menu"

keys 3
wait_text 15 20 "Sorry, can not find the sample file, please select file."
expect_look 15 20 "93 44 -" "the message (yellow on blue)"
keys x
wait_text 35 10 "Main Menu"
keys 4
wait_text 15 20 "Sorry, can not find sample file, please select file."
keys x
wait_text 35 10 "Main Menu"

# A name that cannot be opened, with no sample file in use.
keys 5
wait_text 10 14 "You can input a file name where the samples can come from."
expect_look 10 14 "92 44 -" "the File screen (light green on blue)"
wait_text 10 15 "File name: "
wait_text 10 21 "This will affect function 'Sentence' and 'Text'."
wait_text 9 16 "╔$(printf '═%.0s' {1..60})╗"
expect_look 9 16 "97 44 -" "the name field's frame (white on blue)"
type_text other.txt
wait_text 10 17 "other.txt"
keys Enter
wait_text 10 18 "Sorry, can not open this file."
wait_text 10 19 "You have to declare a proper file to do sentence pratice."
expect_look 10 18 "93 44 -" "the message (yellow on blue)"
keys x
wait_text 35 10 "Main Menu"

# A good name, typed with a wrong letter rubbed out by a Backspace that
# arrives as 8: no message, and sentence practice takes its lines.
keys f
wait_text 10 15 "File name: "
type_text onelinX
wait_text 10 17 onelinX
send_bytes 08
wait_text 10 17 "onelin "
type_text e.txt
wait_text 10 17 oneline.txt
keys Enter
wait_text 35 10 "Main Menu"
keys s
wait_text 2 2 "Sentence Practice"
wait_text 2 8 "a quick line "
keys Escape
wait_text 35 10 "Main Menu"

# A bad name now: the good file is opened again and stays in use, as text
# practice, which has not read it yet, shows.
keys 5
wait_text 10 15 "File name: "
type_text nosuch2.txt
keys Enter
wait_text 10 20 "Sorry, can not open this file."
keys x
wait_text 35 10 "Main Menu"
keys 4
wait_text 10 12 "How many lines would you practise?"
keys Enter
wait_text 1 2 "1 a quick line"
keys Escape
wait_text 35 10 "Main Menu"

# Esc in the name field changes nothing and shows no message.
keys 5
wait_text 10 15 "File name: "
type_text abc
wait_text 10 17 abc
keys Escape
wait_text 35 10 "Main Menu"
shows "Sorry" && fail "Esc in the name field brought a message"
keys 3
wait_text 2 8 "a quick line "
keys Escape
wait_text 35 10 "Main Menu"

leave_by_exit

echo "PASS: the File command"
