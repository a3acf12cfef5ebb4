#!/usr/bin/env bash
# Installs, with apt-get, whatever the build and the tests need and this
# machine lacks. Quiet when everything is there.
set -eu

want=()
need_cmd() { command -v "$1" >/dev/null 2>&1 || want+=("$2"); }
need_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed' || want+=("$1"); }

need_cmd g++ g++
need_cmd cmake cmake
need_cmd ninja ninja-build
need_cmd make make
need_cmd tmux tmux
need_cmd clang++ clang
need_pkg libncurses-dev
need_pkg libgtest-dev
need_pkg libclang-rt-14-dev
if [ "${MORVANE_SETUP_EXTRA:-}" != "" ]; then
  for p in $MORVANE_SETUP_EXTRA; do need_pkg "$p"; done
fi

[ ${#want[@]} -eq 0 ] && exit 0

echo "Installing the packages the build needs: ${want[*]}"
if [ "$(id -u)" -eq 0 ]; then
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${want[@]}"
elif command -v sudo >/dev/null 2>&1; then
  sudo apt-get update -qq && sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${want[@]}"
else
  echo "Please install these packages (as root): ${want[*]}" >&2
  exit 1
fi
