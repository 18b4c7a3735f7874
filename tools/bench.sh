#!/usr/bin/env bash
# Prints the table of the plug-in's costs from the benchmarks in
# bench/kinolane_bench.cpp: instructions from callgrind (only inside each
# benchmark's measured bracket, per operation), system calls from strace
# (between the bracket's marks, per operation), the wall time of the walk
# of many folders beside find over the same tree in one run, and memory:
# the plug-in's static tables, the largest heap use of each row, and the
# blocks left allocated (with the sanitizer build, LeakSanitizer as well).
#
#   tools/bench.sh [build-dir] [sanitizer-build-dir]
#
# Builds the benchmark program first; the directories default to build
# and build-asan (the second is used only when it exists).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
asan=${2:-build-asan}
bench=$build/bench/kinolane_bench
[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target kinolane_bench kinolane >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Instructions per operation of the benchmark named exactly $1, over all
# the brackets it ran: the cheap ones run for a while, so that a rare step
# (a tick's work every second) is averaged in.  A benchmark that runs its
# bracket in child processes leaves one output file per process.
instructions() {
  rm -f "$work"/cg.out.*
  KL_BRACKETS="$work/brackets" valgrind --tool=callgrind --collect-atstart=no \
    --callgrind-out-file="$work/cg.out.%p" \
    "$bench" --benchmark_filter="^$1\$" --benchmark_min_time=0.01 >/dev/null 2>&1
  local total brackets
  total=$(awk '/^summary:|^totals:/ {sum += $2; nextfile} END {printf "%d\n", sum}' "$work"/cg.out.*)
  # Every measured bracket of every run the benchmark library made.
  brackets=$(cat "$work/brackets")
  echo $((total / brackets))
}

# Instructions per operation of the plug-in alone in benchmark $1: the
# self cost of the code compiled from the plug-in's folders, without the
# simulated platform and the C library it calls (the receiver's firmware
# would run those).  Callgrind's output is read directly: a cost line
# counts for the file that the last fl=, fi= or fe= line named, except
# the line after calls=, which is the inclusive cost of a call; a file's
# number may be given its name on any of these lines and cfi=/cfl=.
plugin_instructions() {
  KL_BRACKETS="$work/brackets" valgrind --tool=callgrind --collect-atstart=no \
    --callgrind-out-file="$work/cg.out" \
    "$bench" --benchmark_filter="^$1\$" --benchmark_min_time=0.01 >/dev/null 2>&1
  local own brackets
  own=$(awk -v root="$PWD/" '
    function file(ref,   id, name) {
      id = ref; sub(/\).*/, "", id); sub(/^\(/, "", id)
      name = ref; sub(/^\([0-9]+\) ?/, "", name)
      if (name != "") names[id] = name
      return names[id]
    }
    /^fl=/ { fl = file(substr($0, 4)); cur = fl; next }
    /^(fi|fe)=/ { cur = file(substr($0, 4)); next }
    /^fn=/ { cur = fl; next }
    /^(cfi|cfl)=/ { file(substr($0, 5)); next }
    /^calls=/ { skip = 1; next }
    /^[0-9+*-]/ {
      if (skip) { skip = 0; next }
      path = index(cur, root) == 1 ? substr(cur, length(root) + 1) : cur
      if (path ~ /^(shell|catalogue|osd|media|link|assets)\//) sum += $2
    }
    END { printf "%d\n", sum }
  ' "$work/cg.out")
  brackets=$(cat "$work/brackets")
  echo $((own / brackets))
}

# System calls per operation (all of them, then readlink) of benchmark $1.
syscalls() {
  strace -f -qq -o "$work/st.log" "$bench" --benchmark_filter="^$1\$" \
    --benchmark_min_time=0.01 >/dev/null 2>&1
  awk '
    /write\(-1, "kl-begin"/ { inside = 1; ops++; next }
    /write\(-1, "kl-end"/ { inside = 0; next }
    inside && /^[0-9]+ +[a-z_0-9]+\(/ { calls++; if ($2 ~ /^readlink/) links++ }
    END { if (!ops) ops = 1; printf "%d %d\n", calls / ops, links / ops }
  ' "$work/st.log"
}

# The counter $2 of benchmark $1 in the native run.
counter() {
  awk -v name="$1" -v key="$2" '
    index($0, "\"name\": \"" name "\"") { found = 1 }
    found && index($0, "\"" key "\":") { gsub(/[^0-9.e+]/, "", $2); print $2; exit }
  ' FS=': ' "$work/native.json"
}

mega() { awk -v n="$1" 'BEGIN { printf "%.1f M", n / 1e6 }'; }
kilo() { awk -v n="$1" 'BEGIN { printf "%.1f k", n / 1e3 }'; }
ms() { awk -v n="$1" 'BEGIN { printf "%.1f", n }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "Running the benchmarks natively (timings, heap)..." >&2
"$bench" --benchmark_min_time=0.3 --benchmark_format=json --benchmark_out="$work/native.json" \
  >/dev/null 2>&1

echo "Counting instructions (callgrind)..." >&2
sort_name=$(instructions "SortFirstView/records:5999/bydate:0")
sort_date=$(instructions "SortFirstView/records:5999/bydate:1")
further_name=$(instructions "SortFurtherFolder/records:5999/bydate:0")
further_date=$(instructions "SortFurtherFolder/records:5999/bydate:1")
walk500=$(instructions "WalkRecordings/500")
walk5000=$(instructions "WalkRecordings/5000")
view=$(instructions "FolderView511/0")
view_again=$(instructions "FolderView511/1")
redraw=$(instructions "RedrawListWindow/1")
fill=$(instructions "FullFill")
idle=$(instructions "IdleWhileARecordingPlays")
cursor=$(plugin_instructions "CursorKeyInAFolder/0")
cursor_panel=$(plugin_instructions "CursorKeyInAFolder/1")
after_key=$(plugin_instructions "PanelAfterCursorKey")

echo "Counting system calls (strace)..." >&2
read -r view_calls view_links < <(syscalls "FolderView511/0")
read -r again_calls again_links < <(syscalls "FolderView511/1")
read -r walk_calls walk_links < <(syscalls "WalkManyFolders/real_time")
read -r idle_calls idle_links < <(syscalls "IdleWhileARecordingPlays")
read -r cursor_calls cursor_links < <(syscalls "CursorKeyInAFolder/0")
read -r panel_calls panel_links < <(syscalls "CursorKeyInAFolder/1")
read -r after_calls after_links < <(syscalls "PanelAfterCursorKey")

walk_ms=$(counter "WalkBesideFind/min_time:2.000/real_time" walk_ms)
find_ms=$(counter "WalkBesideFind/min_time:2.000/real_time" find_ms)

# The minimum system calls: a recording's stat and its information
# file's open, read and close, plus about ten for the view; for the walk 4
# per folder, 1 per entry, 3 per information file and about 10 for
# publishing (500 folders, 5499 recordings and 499 sub-folders as the
# entries, as many information files as recordings).
view_min=$((511 * 4 + 10))
walk_min=$((500 * 4 + 5499 + 499 + 3 * 5499 + 10))

echo
echo "| operation | measured | goal |"
echo "|---|---|---|"
echo "| peer catalogue of 5999 records sorted, first view | $(mega "$sort_date") by date, $(mega "$sort_name") by name | ≤ 100 M |"
echo "| the same, every further folder | $(mega "$further_date") by date, $(mega "$further_name") by name | ≤ 20 M |"
echo "| catalogue walk: 500 → 5000 recordings | $(mega "$walk500") → $(mega "$walk5000") ($(ratio "$walk5000" "$walk500")×) | ≤ 10.5× |"
echo "| folder view of 511 recordings with information files | $(mega "$view") | ≤ 35 M |"
echo "| the same, system calls | $view_calls ($(ratio "$view_calls" "$view_min")× the minimum of $view_min; $view_links readlink) | ≤ 1.2× |"
echo "| the same folder again (start times known) | $(mega "$view_again"), $again_calls system calls | |"
echo "| walk of 5499 recordings in 500 folders, system calls | $walk_calls ($(ratio "$walk_calls" "$walk_min")× the minimum of $walk_min; $walk_links readlink) | ≤ 1.2× |"
echo "| the same walk, wall time beside find | $(ratio "$walk_ms" "$find_ms")× ($(ms "$walk_ms") ms, find $(ms "$find_ms") ms) | ≤ 1.5× |"
echo "| list window redraw, 10 lines with the information panel | $(mega "$redraw"), $(ratio "$redraw" "$fill")× one full fill ($(mega "$fill")) | ≤ 2× |"
echo "| idle event while a recording plays | $(kilo "$idle") instructions, $idle_calls system calls | ≤ 1.5 k, none |"
echo "| cursor key in a sub-folder of 500 recordings | $(kilo "$cursor") instructions of the plug-in, $cursor_calls system calls; with the information panel $(kilo "$cursor_panel"), $panel_calls | ≤ 3 k, none |"
echo "| the idle event after it, which draws the panel | $(kilo "$after_key") instructions of the plug-in, $after_calls system calls | |"

echo
echo "Memory of the plug-in (kinolane.so):"
size -A "$build/kinolane.so" | awk '$1 == ".data" || $1 == ".bss" { printf "  %-6s %8.1f KiB\n", $1, $2 / 1024 }'
echo "  largest tables:"
nm -S --size-sort -C "$build/kinolane.so" | awk '$3 ~ /^[bBdD]$/' | tail -8 |
  while read -r _ sz _ sym; do
    awk -v s="$sym" -v n=$((16#$sz)) 'BEGIN { printf "    %-24s %8.1f KiB\n", s, n / 1024 }'
  done
echo "  largest heap use and blocks left, per benchmark:"
awk -F': ' '
  /"name":/ { gsub(/[",]/, "", $2); name = $2 }
  /"heap":/ { gsub(/[,]/, "", $2); heap = $2 }
  /"left":/ { gsub(/[,]/, "", $2); printf "    %-44s %8.1f KiB, %d left\n", name, heap / 1024, $2 }
' "$work/native.json"

if [ -x "$asan/bench/kinolane_bench" ]; then
  cmake --build "$asan" --target kinolane_bench >/dev/null
  if ASAN_OPTIONS=detect_leaks=1 "$asan/bench/kinolane_bench" --benchmark_min_time=0 \
    >/dev/null 2>"$work/lsan.txt"; then
    echo "  LeakSanitizer: nothing left allocated after all benchmarks"
  else
    echo "  LeakSanitizer reported:"
    grep -E "ERROR|SUMMARY|Direct|Indirect" "$work/lsan.txt" | head -20
  fi
fi
