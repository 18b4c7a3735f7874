#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/) with clang and runs all of them at once,
# each for SECONDS (default 60), one process each.
#
#   tools/fuzz.sh [SECONDS]
#
# Each target starts from the seeds made from the demo disk and from
# fuzz/corpus/TARGET (every input that ever made a target fail), and keeps
# what it finds in build-fuzz/run/TARGET/corpus for the next run.  An input
# that makes a target fail is written to build-fuzz/run/TARGET/ as
# crash-*, leak-* or timeout-*; the script then ends with status 1.
# libFuzzer's own leak search after each input is off: it would stop at
# every buffer the simulator keeps.  The plug-in's memory is checked after
# each input by the targets themselves, and LeakSanitizer still checks the
# whole process at its end.
# FUZZ_NICE (default 0) runs the targets at that nice level, FUZZ_WORK
# names another folder for the runs.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=build-fuzz
work=${FUZZ_WORK:-$build/run}
targets=(listfile listwindow options ini farshelf recinfo extinfo avi id3 m3u index udp process)

CC=${FUZZ_CC:-clang-14} CXX=${FUZZ_CXX:-clang++-14} \
  cmake -S . -B "$build" -G Ninja -DKINOLANE_TESTS=OFF >/dev/null
cmake --build "$build" --target fuzzers -j "${FUZZ_JOBS:-$(nproc)}"
mkdir -p "$work"
"$build/fuzz/fuzz_seeds" "$work" "${targets[@]}"

max_len() {
  case $1 in
    listfile | listwindow) echo 14400 ;;  # ten records of the list file
    options) echo 1024 ;;
    index) echo 32768 ;;
    *) echo 4096 ;;
  esac
}

# extinfo's text is rewritten by strReplace, which calls strstr once for
# every line break; the sanitizer's strstr measures the whole rest of the
# text at each call, so that a text of n bytes with k breaks costs n * k
# and the target ran ten times slower.  Its strlen, strcpy and copies of
# the same text are still checked.
asan_options() {
  case $1 in
    extinfo) echo detect_leaks=1:intercept_strstr=0 ;;
    *) echo detect_leaks=1 ;;
  esac
}

pids=()
for t in "${targets[@]}"; do
  dir=$work/$t
  mkdir -p "$dir/corpus" "fuzz/corpus/$t"
  KINOLANE_FUZZ_DISK=$(cd "$dir" && pwd)/disk ASAN_OPTIONS=$(asan_options "$t") \
    nice -n "${FUZZ_NICE:-0}" "$build/fuzz/fuzz_$t" -max_total_time="$seconds" \
    -max_len="$(max_len "$t")" -timeout=10 -rss_limit_mb=2048 -detect_leaks=0 -print_final_stats=1 \
    -artifact_prefix="$dir/" "$dir/corpus" "$dir/seeds" "fuzz/corpus/$t" \
    >"$dir/log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then result=ok; else result=FAILED; status=1; fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$t/log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/$t/log" | tail -1)
  printf '%-10s %-6s %12s runs %8s runs/s\n' "$t" "$result" "${runs:-?}" "${rate:-?}"
  if [ "$result" = FAILED ]; then
    grep -m1 -A12 'ERROR:\|==ERROR\|runtime error\|kept\|expected:' "$work/$t/log" || tail -20 "$work/$t/log"
  fi
done
exit $status
