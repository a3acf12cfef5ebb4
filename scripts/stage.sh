#!/usr/bin/env bash
# One stage of `make test`, told in one line: its output goes to a log file,
# which is shown whole only when the stage fails.
#
#   scripts/stage.sh LOG NAME COMMAND...
set -u

if [ $# -lt 3 ]; then
  echo "usage: $0 LOG NAME COMMAND..." >&2
  exit 2
fi
log=$1
name=$2
shift 2
mkdir -p "$(dirname "$log")"
start=$SECONDS
"$@" >"$log" 2>&1
status=$?
took=$((SECONDS - start))
if [ $status -eq 0 ]; then
  printf '%-24s ok (%d s)\n' "$name" "$took"
else
  printf '%-24s FAILED (status %d, %d s); log %s\n' "$name" "$status" "$took" "$log"
  cat "$log"
fi
exit $status
