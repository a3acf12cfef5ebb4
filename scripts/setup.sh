#!/usr/bin/env bash
# Installs, with apt-get, whatever the build and the tests need and this
# machine lacks. Quiet when everything is there. What is needed is found by
# its command or its files, so a machine without dpkg whose tools are in
# place passes; dpkg is asked only about an extra package named by
# MORVANE_SETUP_EXTRA that has no file of its own to look for.
set -eu

want=()
need_cmd() { command -v "$1" >/dev/null 2>&1 || want+=("$2"); }
# need_file PACKAGE PATTERN...: the package is there when any pattern matches a file.
need_file() {
  local pkg=$1 pattern
  shift
  for pattern in "$@"; do
    compgen -G "$pattern" >/dev/null && return 0
  done
  want+=("$pkg")
}
need_pkg() {
  command -v dpkg-query >/dev/null 2>&1 || return 0
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed' || want+=("$1")
}

need_cmd g++ g++
need_cmd cmake cmake
need_cmd ninja ninja-build
need_cmd make make
need_cmd tmux tmux
# The terminal tests compile terminfo descriptions of their own and read them back.
need_cmd tic ncurses-bin
need_cmd infocmp ncurses-bin
need_cmd clang++ clang
# make test checks every source file against .clang-format.
need_cmd clang-format clang-format
need_file libncurses-dev '/usr/include/ncursesw/term.h'
need_file libgtest-dev '/usr/include/gtest/gtest.h'
need_file libsqlite3-dev '/usr/include/sqlite3.h'
# Grapheme clusters and composed forms of sample texts.
need_file libutf8proc-dev '/usr/include/utf8proc.h'
need_file libpq-dev '/usr/include/postgresql/libpq-fe.h'
# The class server's tests run a private PostgreSQL cluster.
need_file postgresql '/usr/lib/postgresql/*/bin/initdb'
# Keyboard layouts of the system: the XKB compiler, its registry and the data.
need_file libxkbcommon-dev '/usr/include/xkbcommon/xkbcommon.h'
need_file libxkbregistry-dev '/usr/include/xkbcommon/xkbregistry.h'
need_file xkb-data '/usr/share/X11/xkb/rules/evdev.xml'
# Word lists for the drill on the Russian and Greek layouts (and their tests).
need_file hunspell-ru '/usr/share/hunspell/ru_RU.dic'
need_file hunspell-el '/usr/share/hunspell/el_GR.dic'
# Speech: built against these headers, the libraries loaded when the tutor
# speaks; eSpeak NG's library and its voices also serve the tests.
need_file libspeechd-dev '/usr/include/libspeechd.h' '/usr/include/speech-dispatcher/libspeechd.h'
need_file libespeak-ng-dev '/usr/include/espeak-ng/espeak_ng.h'
need_file libasound2-dev '/usr/include/alsa/asoundlib.h'
# The terminal tests start a speech-dispatcher of their own, with eSpeak NG
# as its voice, and hear what it plays.
need_cmd speech-dispatcher speech-dispatcher
need_file speech-dispatcher-espeak-ng '/usr/lib/speech-dispatcher-modules/sd_espeak-ng'
need_file libclang-rt-14-dev '/usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a' \
  '/usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-*.a'
# The word lists the drill learns its languages from (the tests use them).
need_file wbritish '/usr/share/dict/british-english'
need_file wamerican '/usr/share/dict/american-english'
need_file wngerman '/usr/share/dict/ngerman'
need_file wfrench '/usr/share/dict/french'
if [ "${MORVANE_SETUP_EXTRA:-}" != "" ]; then
  for p in $MORVANE_SETUP_EXTRA; do need_pkg "$p"; done
fi

[ ${#want[@]} -eq 0 ] && exit 0

echo "Installing the packages the build needs: ${want[*]}"
if ! command -v apt-get >/dev/null 2>&1; then
  echo "Please install these packages with your system's package manager: ${want[*]}" >&2
  exit 1
fi
if [ "$(id -u)" -eq 0 ]; then
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${want[@]}"
elif command -v sudo >/dev/null 2>&1; then
  sudo apt-get update -qq && sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${want[@]}"
else
  echo "Please install these packages (as root): ${want[*]}" >&2
  exit 1
fi
