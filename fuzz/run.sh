#!/usr/bin/env bash
# Runs the fuzz targets side by side for a number of seconds each and fails
# if any of them finds a crash, a hang or a broken property.
#
#   fuzz/run.sh BUILD_DIR SECONDS [TARGET...]
#
# TARGET is template, samples, record, keydecoder, conninfo, pgarray, xkbname,
# keyboardfile, hunspell, classname, export or spoken (default: all).
# Each target starts from the seeds in fuzz/corpus/TARGET and keeps what it
# learns in BUILD_DIR/fuzz-work/TARGET/corpus, so later runs go on from there.
# A failing input is written to BUILD_DIR/fuzz-work/TARGET/artifacts/; run the
# target on that file to see the failure again.
set -u

if [ $# -lt 2 ]; then
  echo "usage: $0 BUILD_DIR SECONDS [TARGET...]" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
seconds=$2
shift 2
source_dir=$(cd "$(dirname "$0")" && pwd)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(template samples code record keydecoder conninfo pgarray xkbname keyboardfile hunspell
  classname export spoken examtext)

# The longest input worth trying for each target.
max_len() {
  case $1 in
    template) echo 8192 ;;
    samples) echo 16384 ;;
    record | xkbname | classname) echo 256 ;;
    *) echo 4096 ;;
  esac
}

pids=()
for t in "${targets[@]}"; do
  binary=$build/fuzz/${t}_fuzz
  if [ ! -x "$binary" ]; then
    echo "no fuzz target $binary (build the fuzz preset first)" >&2
    exit 2
  fi
  work=$build/fuzz-work/$t
  mkdir -p "$work/corpus" "$work/artifacts"
  args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$(max_len "$t")"
        -print_final_stats=1 -artifact_prefix="$work/artifacts/")
  [ -f "$source_dir/$t.dict" ] && args+=(-dict="$source_dir/$t.dict")
  UBSAN_OPTIONS=print_stacktrace=1 "$binary" "${args[@]}" "$work/corpus" "$source_dir/corpus/$t" \
    >"$work/log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  work=$build/fuzz-work/$t
  wait "${pids[$i]}"
  status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -1)
  corpus=$(find "$work/corpus" -type f | wc -l)
  if [ $status -eq 0 ]; then
    echo "fuzz $t: ${runs:-?} runs in ${seconds} s, corpus $corpus inputs, nothing found"
  else
    failed=1
    echo "fuzz $t: FAILED (status $status) after ${runs:-?} runs; log $work/log"
    # The whole log but libFuzzer's progress lines ("#1024 NEW cov: ...").
    grep -Ev '^#[0-9]+[[:space:]]+(INITED|NEW|REDUCE|pulse|RELOAD|DONE)' "$work/log"
  fi
done
exit $failed
