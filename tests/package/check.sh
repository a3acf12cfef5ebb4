#!/usr/bin/env bash
# The Debian package as a person gets it: its control fields and its files
# (names, owners, modes, the compressed manual page and changelog, the
# desktop entry), lintian, and then the program unpacked from it with
# `dpkg -x` into a fresh root, run from there: --version, --help, and a short
# tour in a real terminal on the data that came in the package, from a
# directory that holds no data files, with the record written there.
#
# The unpacked program looks for its data in /usr/share/morvane, where it
# was built to look. It runs in a mount namespace of its own (unshare) in
# which the unpacked root's /usr/share/morvane is mounted at that place: the
# program is the one in the package, unchanged and with no setting of any
# kind, and the machine's own /usr/share is not touched (the mounts vanish
# with the namespace). A run on an empty data directory shows that the data
# come from there and from nowhere else.
#
#   tests/package/check.sh [--chroot] morvane_<version>_<arch>.deb
#
# Where no mount namespace can be made (a container without the privilege),
# or with --chroot, the program runs by chroot in the unpacked root instead,
# as root, with the libraries it needs copied in.
set -u

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

force_chroot=0
if [[ ${1:-} == --chroot ]]; then
  force_chroot=1
  shift
fi
deb=${1:?usage: check.sh [--chroot] morvane_<version>_<arch>.deb}
[[ -f $deb ]] || fail "no package $deb"
deb=$(realpath "$deb")
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
for tool in dpkg-deb dpkg-parsechangelog lintian desktop-file-validate readelf unshare tmux; do
  command -v "$tool" > /dev/null || fail "$tool is needed for this test"
done

# The one place the version is written: the project's version in CMake.
version=$(sed -n 's/^project(morvane VERSION \([0-9][0-9.]*\) .*/\1/p' "$top/CMakeLists.txt")
[[ -n $version ]] || fail "no project version in CMakeLists.txt"
arch=$(dpkg --print-architecture)
[[ $(basename "$deb") == "morvane_${version}_${arch}.deb" ]] ||
  fail "the package is $(basename "$deb"), not morvane_${version}_${arch}.deb"

tmp=$(mktemp -d "${TMPDIR:-/tmp}/morvane-package.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
root=$tmp/root

# --- control fields ---------------------------------------------------------
field() { dpkg-deb -f "$deb" "$1"; }
expect_field() {
  local got
  got=$(field "$1")
  [[ $got =~ $2 ]] || fail "the field $1 is \"$got\", not matching \"$2\""
}
expect_field Package '^morvane$'
expect_field Version "^${version//./\\.}$"
expect_field Architecture "^$arch$"
expect_field Section '^(education|games)$'
expect_field Priority '^optional$'
expect_field Maintainer '^[^<>]+ <[^<>@ ]+@[^<> ]+>$'
expect_field Installed-Size '^[0-9]+$'
description=$(field Description)
summary=$(head -1 <<< "$description")
[[ -n $summary && ${#summary} -le 80 && $summary != *. ]] ||
  fail "the one-line description is \"$summary\""
(($(wc -l <<< "$description") >= 3)) || fail "there is no long description: \"$description\""

depends=$(field Depends)
# The package names in Depends, without their versions.
depends_names=$(tr ',|' '\n' <<< "$depends" | sed 's/^ *//; s/[ (].*//')
depends_on() { grep -qxF -- "$1" <<< "$depends_names"; }
# The C library, terminfo (the terminal), SQLite (the statistics), libpq
# (the class server), and the XKB compiler, its registry and data (the
# system's keyboard layouts).
for package in libc6 libtinfo6 libsqlite3-0 libpq5 libxkbcommon0 libxkbregistry0 xkb-data; do
  depends_on "$package" || fail "Depends (\"$depends\") lacks $package"
done
# The word lists the drill reads for the layouts' languages.
recommends=$(field Recommends)
for package in wbritish wamerican wngerman wfrench; do
  grep -qw -- "$package" <<< "$recommends" || fail "Recommends (\"$recommends\") lacks $package"
done

# apt would install it here, its dependencies met (a simulation: nothing
# is installed).
simulated=$(apt-get -s install "$deb" 2>&1) || fail "apt-get cannot install the package: $simulated"
grep -q "^Inst morvane ($version " <<< "$simulated" || fail "apt-get would not install morvane $version: $simulated"

# --- files: names, owners and modes -----------------------------------------
expected=(
  ./usr/bin/morvane
  ./usr/share/applications/morvane.desktop
  ./usr/share/doc/morvane/changelog.gz
  ./usr/share/doc/morvane/copyright
  ./usr/share/icons/hicolor/scalable/apps/morvane.svg
  ./usr/share/lintian/overrides/morvane
  ./usr/share/man/man1/morvane.1.gz
)
for file in "$top"/data/*; do expected+=("./usr/share/morvane/$(basename "$file")"); done
dpkg-deb -c "$deb" > "$tmp/contents" || fail "dpkg-deb cannot list the package"
got_files=$(awk '$1 !~ /^d/ { print $6 }' "$tmp/contents" | sort)
want_files=$(printf '%s\n' "${expected[@]}" | sort)
[[ $got_files == "$want_files" ]] ||
  fail "the package's files differ from the expected ones:
$(diff <(echo "$want_files") <(echo "$got_files"))"
while read -r mode owner _ _ _ path _; do
  case $path in
    */) want=drwxr-xr-x ;;
    ./usr/bin/morvane) want=-rwxr-xr-x ;;
    *) want=-rw-r--r-- ;;
  esac
  [[ $mode == "$want" ]] || fail "$path has mode $mode, not $want"
  [[ $owner == root/root ]] || fail "$path belongs to $owner, not root/root"
done < "$tmp/contents"

# --- unpacked into a fresh root ---------------------------------------------
dpkg -x "$deb" "$root" || fail "dpkg -x cannot unpack the package"
for file in "$top"/data/*; do
  cmp -s "$file" "$root/usr/share/morvane/$(basename "$file")" ||
    fail "the packaged $(basename "$file") differs from data/$(basename "$file")"
done

# gzip -9n: the maximum compression (XFL 2), no name (FLG bit 3) and no
# time stamp (MTIME 0) in the header, as Debian asks.
expect_gzip() {
  local header
  header=$(od -An -tx1 -N10 "$1" | tr -d ' \n')
  [[ ${header:0:6} == 1f8b08 ]] || fail "$1 is not gzip data"
  (((0x${header:6:2} & 0x08) == 0)) || fail "$1 holds a file name (gzip without -n)"
  [[ ${header:8:8} == 00000000 ]] || fail "$1 holds a time stamp (gzip without -n)"
  [[ ${header:16:2} == 02 ]] || fail "$1 is not compressed with -9"
  cmp -s <(gzip -dc "$1") "$2" || fail "$1 is not $2 compressed"
}
expect_gzip "$root/usr/share/man/man1/morvane.1.gz" "$top/doc/morvane.1"
expect_gzip "$root/usr/share/doc/morvane/changelog.gz" "$top/packaging/changelog"
grep -q "^\.TH MORVANE 1 .*\"morvane $version\"" "$top/doc/morvane.1" ||
  fail "the manual page's header is not for morvane $version"
if command -v groff > /dev/null; then
  warnings=$(gzip -dc "$root/usr/share/man/man1/morvane.1.gz" | LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z 2>&1)
  [[ -z $warnings ]] || fail "the manual page gives warnings: $warnings"
fi
gzip -dc "$root/usr/share/doc/morvane/changelog.gz" > "$tmp/changelog"
newest=$(dpkg-parsechangelog -l "$tmp/changelog" -S Version 2>&1) ||
  fail "the changelog is not in Debian's format: $newest"
[[ $newest == "$version" ]] || fail "the changelog's newest entry is $newest, not $version"
cmp -s "$root/usr/share/doc/morvane/copyright" "$top/packaging/copyright" ||
  fail "the copyright file is not packaging/copyright"
head -1 "$root/usr/share/doc/morvane/copyright" |
  grep -qxF "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ||
  fail "the copyright file is not in the machine-readable format"

desktop=$root/usr/share/applications/morvane.desktop
if ! report=$(desktop-file-validate "$desktop" 2>&1) || [[ -n $report ]]; then
  fail "desktop-file-validate on morvane.desktop: $report"
fi
for entry in Type=Application Exec=morvane Icon=morvane Terminal=true; do
  grep -qxF "$entry" "$desktop" || fail "the desktop entry lacks $entry"
done
grep -qE '^Categories=(.*;)?Education;' "$desktop" || fail "the desktop entry is not in the Education category"
grep -q '<svg[ >]' "$root/usr/share/icons/hicolor/scalable/apps/morvane.svg" || fail "the icon is not an SVG image"

program=$root/usr/bin/morvane
readelf -S "$program" > "$tmp/sections" 2>&1 || fail "the program is not an ELF file"
grep -qE '\] \.(symtab|debug_info|comment) ' "$tmp/sections" && fail "the program is not stripped"
# Every library the program needs comes with a package named in Depends.
readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' > "$tmp/needed"
[[ -s $tmp/needed ]] || fail "the program needs no shared library?"
while read -r soname; do
  owners=$(dpkg -S "*/$soname" 2> /dev/null | sed 's/[:,].*//' | sort -u | tr "\n" " ")
  [[ -n $owners ]] || fail "no package on this machine holds $soname"
  covered=0
  for package in $owners; do depends_on "$package" && covered=1; done
  ((covered)) || fail "the program needs $soname (in $owners), which Depends (\"$depends\") lacks"
done < "$tmp/needed"

# --- lintian: errors fail, warnings are shown -------------------------------
lintian --fail-on error --display-info "$deb" > "$tmp/lintian" 2>&1
lintian_status=$?
grep -v 'running with root privileges' "$tmp/lintian" | sed 's/^/lintian: /'
((lintian_status == 0)) || fail "lintian reports errors on the package"
grep -q '^E: ' "$tmp/lintian" && fail "lintian reports errors on the package"

# --- the unpacked program ---------------------------------------------------
[[ $("$program" --version) == "morvane $version" ]] ||
  fail "the program's --version says \"$("$program" --version)\", not \"morvane $version\""
help=$("$program" --help) || fail "--help ends with a failure"
[[ $help == "Usage: morvane "* ]] || fail "--help does not begin with the usage: \"${help:0:60}\""

# The program runs as a person runs it, as `morvane`, with nothing set for
# it; the commands below put the unpacked root's data where it looks.
#
# in_namespace NAME DATA: a command NAME that runs the unpacked program with
# DATA at /usr/share/morvane, in a mount namespace of its own. The overlay
# gives the machine's /usr/share a morvane directory to mount on; it and the
# mount are seen by nothing else and go with the namespace.
unshare_flags=(--mount)
(($(id -u) == 0)) || unshare_flags+=(--map-root-user)
in_namespace() {
  local share=$tmp/share
  mkdir -p "$share/morvane"
  cat > "$tmp/bin/$1" << EOF
#!/usr/bin/env bash
exec unshare ${unshare_flags[*]} bash -c '
  set -e
  [[ -d /usr/share/morvane ]] || mount -t overlay morvane-test -o lowerdir=$share:/usr/share /usr/share
  mount --bind "$2" /usr/share/morvane
  PATH="$root/usr/bin:\$PATH"
  exec morvane "\$@"' morvane "\$@"
EOF
  chmod +x "$tmp/bin/$1"
}

# in_chroot NAME ROOT: a command NAME that runs the program in ROOT, changed
# into with chroot, in the directory of ROOT that stands where it was started
# from. This is the way where no mount namespace may be made (a container
# without the privilege) but root may chroot: furnish_root gives the unpacked
# root the libraries that the program and a shell need, the terminal's
# description and the locale, copied from this machine.
furnish_root() {
  local file entry
  for file in "$1/usr/bin/morvane" /bin/bash; do
    for entry in $(ldd "$file" | grep -oE '/[^ ]+'); do
      cp -L --parents "$entry" "$1" || return 1
    done
  done
  cp -L --parents /bin/bash "$1" || return 1
  for entry in {/etc,/lib,/usr/share}/terminfo/x/xterm-256color; do
    [[ -e $entry ]] && { cp -L --parents "$entry" "$1" || return 1; }
  done
  [[ -d /usr/lib/locale/C.utf8 ]] && { cp -rL --parents /usr/lib/locale/C.utf8 "$1" || return 1; }
  mkdir -p "$1/tmp" && chmod 1777 "$1/tmp"
}
in_chroot() {
  cat > "$tmp/bin/$1" << EOF
#!/usr/bin/env bash
exec chroot "$2" /bin/bash -c 'if [[ -d "\$1" ]]; then cd "\$1"; fi; shift; PATH=/usr/bin exec morvane "\$@"' \\
  morvane "\${PWD#"$root"}" "\$@"
EOF
  chmod +x "$tmp/bin/$1"
}

mkdir -p "$tmp/bin" "$tmp/empty"
in_namespace morvane-packaged "$root/usr/share/morvane"
in_namespace morvane-no-data "$tmp/empty"
way="a mount namespace"
if ((force_chroot)) || ! namespace_said=$("$tmp/bin/morvane-packaged" --version 2>&1); then
  (($(id -u) == 0)) ||
    fail "cannot run the unpacked program on its data: no mount namespace (${namespace_said:-}), and chroot needs root"
  furnish_root "$root" || fail "cannot furnish the unpacked root for chroot"
  cp -al "$root" "$tmp/root-no-data" || fail "cannot make a root without data"
  rm -rf "$tmp/root-no-data/usr/share/morvane"
  in_chroot morvane-packaged "$root"
  in_chroot morvane-no-data "$tmp/root-no-data"
  way="chroot"
  # The tutor's working directories (tests/terminal/lib.sh) within the root.
  export TMPDIR=$root/tmp
fi
said=$("$tmp/bin/morvane-packaged" --version 2>&1)
[[ $said == "morvane $version" ]] || fail "cannot run the unpacked program through $way: $said"
echo "the unpacked program runs on its data through $way"

source "$top/tests/terminal/lib.sh" "$tmp/bin/morvane-packaged" "$tmp" "$top"
trap 'cleanup; rm -rf "$tmp"' EXIT
data=$root/usr/share/morvane

source "$top/tests/package/tour.sh"
tour
own_files_first

# With nothing at /usr/share/morvane, the template is not found: the data
# above came from there.
exe=$tmp/bin/morvane-no-data
launch no-data 80 25 xterm-256color C.UTF-8
expect_ended 1
[[ $(cat "$work/no-data/stderr") == "Error: uk.key can not open keyboard template --Quit now" ]] ||
  fail "without the data directory, standard error holds \"$(cat "$work/no-data/stderr")\""

echo "PASS: the package morvane_${version}_${arch}.deb: fields, files, lintian, and the unpacked program on its data"
