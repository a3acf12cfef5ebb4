#!/usr/bin/env bash
# The tests of one preset for `make test`: one line for the unit tests and
# one for the terminal suite (the tmux scripts, tests named terminal.*). When
# any fails, the whole output of each failed test follows, then CTest's list
# of failures; the passed tests' lines are only in the log.
#
#   scripts/ctest-stage.sh PRESET LOG [CTEST ARGUMENT...]
set -u

if [ $# -lt 2 ]; then
  echo "usage: $0 PRESET LOG [CTEST ARGUMENT...]" >&2
  exit 2
fi
preset=$1
log=$2
shift 2
mkdir -p "$(dirname "$log")"
start=$SECONDS
ctest --preset "$preset" "$@" >"$log" 2>&1
status=$?
took=$((SECONDS - start))

# A status line: "  3/527 Test   #3: Name ......   Passed    0.01 sec".
awk -v preset="$preset" -v took="$took" '
  /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
    name = $0
    sub(/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: /, "", name)
    sub(/ .*/, "", name)
    suite = name ~ /^terminal\./ ? "terminal suite" : "unit tests"
    seen[suite] = 1
    if ($0 ~ /\*\*\*Skipped|Skipped *[0-9.]+ sec/) skipped[suite]++
    else if ($0 ~ / Passed +[0-9.]+ sec/) passed[suite]++
    else failed[suite]++
  }
  END {
    n = split("unit tests,terminal suite", order, ",")
    for (i = 1; i <= n; i++) {
      s = order[i]
      if (!seen[s]) continue
      line = sprintf("%-24s %d passed", preset " " s, passed[s])
      if (skipped[s]) line = line sprintf(", %d skipped", skipped[s])
      if (failed[s]) line = line sprintf(", %d FAILED", failed[s])
      print line
    }
    printf "%-24s %d s in all\n", preset " tests", took
  }' "$log"

if [ $status -ne 0 ]; then
  echo "log $log; what failed:"
  # Everything but the start lines and the lines of passed or skipped tests:
  # the failed tests with their output (CTest prints it on failure), and the
  # closing summary.
  grep -Ev '^ +Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .*( Passed +[0-9.]+ sec|Skipped)' "$log"
fi
exit $status
