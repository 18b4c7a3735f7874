#!/usr/bin/env bash
# The soak: a seeded random user drives the simulated receiver, built with
# AddressSanitizer and UndefinedBehaviorSanitizer, for HOURS of virtual time.
#
#   tools/soak.sh HOURS SEED
#
# The time is cut into segments (SOAK_SEGMENT_MINUTES, default 60), each one
# start of the receiver with a script from tools/soakgen; between two
# segments the disk changes (a recording copied in, moved or deleted) and a
# peer is configured or not.  After every segment: the simulator ended
# without a sanitizer report or leak, within its time limit, and the list
# file is sound (soakgen check).  SOAK_REAL_SECONDS ends the soak after the
# segment that passes that much real time; with SOAK_KEEP_GOING set, a
# fault is kept (failed-N.script, failed-N.err) and the soak goes on.  SOAK_BIN names a folder with
# kinolane-sim, kinolane.so and soakgen to use instead of building them.
# The run stays in build-asan/soak-SEED (SOAK_WORK) for a look afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -eq 2 ] || { echo "usage: tools/soak.sh HOURS SEED" >&2; exit 2; }
hours=$1 seed=$2
build=${SOAK_BUILD:-build-asan}
segment=${SOAK_SEGMENT_MINUTES:-60}
work=${SOAK_WORK:-$build/soak-$seed}

if [ -n "${SOAK_BIN:-}" ]; then
  bin=$(cd "$SOAK_BIN" && pwd)
else
  cmake -S . -B "$build" -G Ninja -DKINOLANE_SANITIZE=ON >/dev/null
  cmake --build "$build" --target kinolane-sim kinolane soakgen -j "${SOAK_JOBS:-$(nproc)}" >/dev/null
  bin=$PWD/$build
fi
sim=$bin/kinolane-sim gen=$bin/soakgen
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
disk=$work/disk existed=$work/existed.txt
"$sim" --make-demo-disk "$disk" >/dev/null

# A segment with a peer configured runs in a network namespace of its own,
# so that its link (port 60 on every address) meets nothing of the host;
# there the peer (soakgen peer) comes and goes.
# Without namespaces (a container that forbids them) no segment has a peer.
netns=(unshare -n)
[ "$(id -u)" -eq 0 ] || netns=(unshare -rn)
if ! "${netns[@]}" true 2>/dev/null; then
  echo "soak: no network namespace can be made; the segments run without a peer" >&2
  netns=()
fi

total=$(awk -v h="$hours" 'BEGIN { printf "%d", h * 60 }')
done_minutes=0 n=0 ticks=0 faults=0 start=$SECONDS
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1
while [ "$done_minutes" -lt "$total" ]; do
  minutes=$((total - done_minutes < segment ? total - done_minutes : segment))
  "$gen" disk "$seed" "$n" "$disk" "$existed" >"$work/disk-$n.log"
  "$gen" script "$seed" "$n" "$minutes" "$disk" "$work/status.json" >"$work/segment.script"
  run=("$sim" --disk "$disk" --script "$work/segment.script")
  if grep -q '^peer configured' "$work/disk-$n.log" && [ ${#netns[@]} -eq 0 ]; then
    printf 'IP-Address=\r\nBuffer in MB=50\r\n' >"$disk/ProgramFiles/Settings/Kinolane/Duplink.ini"
  elif grep -q '^peer configured' "$work/disk-$n.log"; then
    run=("${netns[@]}" sh -c 'ip link set lo up 2>/dev/null
      "$1" peer "$2" "$3" & peer=$!
      shift 3
      "$@"
      rc=$?
      kill $peer
      exit $rc' sh "$gen" "$seed" "$n" "${run[@]}")
  fi
  set +e
  timeout $((minutes * 60 + 600)) "${run[@]}" >"$work/out.log" 2>"$work/err.log"
  rc=$?
  set -e
  # The user may play a file that the plug-in deleted or moved a moment
  # before: the script ends there, as the user would have stopped.
  if [ $rc -eq 2 ] && grep -q 'play: no such file' "$work/err.log"; then rc=0; fi
  if [ $rc -ne 0 ] || grep -qE 'Sanitizer|runtime error' "$work/err.log"; then
    echo "soak: segment $n (seed $seed) ended with status $rc:" >&2
    tail -40 "$work/err.log" >&2
    cp "$work/segment.script" "$work/failed-$n.script"
    cp "$work/err.log" "$work/failed-$n.err"
    faults=$((faults + 1))
    [ -n "${SOAK_KEEP_GOING:-}" ] || exit 1
  fi
  tick=$(grep -o '"tick": *[0-9]*' "$work/status.json" | head -1 | grep -o '[0-9]*$' || true)
  ticks=$((ticks + ${tick:-0}))
  if ! "$gen" check "$disk" "$existed" >"$work/check.log"; then
    echo "soak: after segment $n (seed $seed) the list file is broken:" >&2
    cat "$work/check.log" >&2
    faults=$((faults + 1))
    [ -n "${SOAK_KEEP_GOING:-}" ] || exit 1
  fi
  done_minutes=$((done_minutes + minutes))
  n=$((n + 1))
  if [ -n "${SOAK_REAL_SECONDS:-}" ] && [ $((SECONDS - start)) -ge "$SOAK_REAL_SECONDS" ]; then
    break
  fi
done
awk -v t="$ticks" -v n="$n" -v s="$((SECONDS - start))" -v f="$faults" -v c="$(cat "$work/check.log")" \
  'BEGIN { printf "soak: %.2f virtual hours in %d segments, %d s, %d faults (%s)\n",
           t / 360000, n, s, f, c }'
[ "$faults" -eq 0 ]
