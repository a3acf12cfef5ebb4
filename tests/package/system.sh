#!/usr/bin/env bash
# The package installed for real, as a person installs it: `apt-get install
# ./morvane_<version>_<arch>.deb`, then `morvane` found on the PATH and run
# from a directory without data files (the tour of the package test), the
# desktop entry where the menus look for it, and `apt-get remove morvane`
# leaving none of the package's files behind.
#
# Run by hand, as root, on a machine whose installed packages may change:
# it is not part of make test-package. It refuses to run where morvane is
# installed already, as it would remove that installation.
#
#   tests/package/system.sh morvane_<version>_<arch>.deb
set -u

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

deb=${1:?usage: system.sh morvane_<version>_<arch>.deb}
[[ -f $deb ]] || fail "no package $deb"
deb=$(realpath "$deb")
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
version=$(sed -n 's/^project(morvane VERSION \([0-9][0-9.]*\) .*/\1/p' "$top/CMakeLists.txt")
[[ -n $version ]] || fail "no project version in CMakeLists.txt"
(($(id -u) == 0)) || fail "this test installs a package: run it as root"
installed() { dpkg-query -W -f='${db:Status-Status}' morvane 2> /dev/null | grep -qx installed; }
installed && fail "morvane is installed on this machine already; this test would remove it"

tmp=$(mktemp -d "${TMPDIR:-/tmp}/morvane-system.XXXXXX")
# Whatever happens, the machine is left without the package.
remove_package() { installed && DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq morvane > /dev/null; }
trap 'remove_package; rm -rf "$tmp"' EXIT

DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" > "$tmp/install.log" 2>&1 ||
  fail "apt-get install $deb failed: $(tail -5 "$tmp/install.log")"
installed || fail "apt-get install did not install morvane"
[[ $(dpkg-query -W -f='${Version}' morvane) == "$version" ]] || fail "the installed version is not $version"
dpkg -L morvane > "$tmp/files"

mkdir -p "$tmp/anywhere"
[[ $(cd "$tmp/anywhere" && command -v morvane) == /usr/bin/morvane ]] || fail "morvane is not found on the PATH"
[[ $(cd "$tmp/anywhere" && morvane --version) == "morvane $version" ]] || fail "morvane --version is not morvane $version"
desktop-file-validate /usr/share/applications/morvane.desktop || fail "the installed desktop entry is not valid"
[[ -f /usr/share/icons/hicolor/scalable/apps/morvane.svg ]] || fail "the icon is not in the hicolor theme"
man -w morvane > /dev/null 2>&1 || fail "man does not find the manual page"

source "$top/tests/terminal/lib.sh" /usr/bin/morvane "$tmp" "$top"
trap 'cleanup; remove_package; rm -rf "$tmp"' EXIT
data=/usr/share/morvane
source "$top/tests/package/tour.sh"
tour
own_files_first

DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq morvane > "$tmp/remove.log" 2>&1 ||
  fail "apt-get remove morvane failed: $(tail -5 "$tmp/remove.log")"
installed && fail "morvane is still installed after apt-get remove"
# With no configuration files, nothing of the package stays known to dpkg.
state=$(dpkg-query -W -f='${db:Status-Status}' morvane 2> /dev/null)
[[ -z $state || $state == not-installed ]] || fail "after apt-get remove, dpkg holds morvane as \"$state\""
while read -r path; do
  [[ -d $path ]] && continue
  [[ -e $path ]] && fail "$path is left after apt-get remove"
done < "$tmp/files"
for dir in /usr/share/morvane /usr/share/doc/morvane; do
  [[ -e $dir ]] && fail "$dir is left after apt-get remove"
done
hash -r
command -v morvane > /dev/null && fail "morvane is still on the PATH after apt-get remove"

echo "PASS: apt-get install of $(basename "$deb"), morvane from any directory on its installed data, apt-get remove"
