#!/usr/bin/env bash
# Sizes of the receiver's plug-in file: code, read-only data, data and bss,
# the largest static tables, and the instructions the plug-in itself runs
# for one idle event on the receiver's CPU, counted under qemu-mipsel.
#
#   tools/tapinfo.sh [TAP] [MIPSEL_BUILD]
#   tools/tapinfo.sh --check-readme [TAP]   the README's size table against
#                                           the file (CI runs it)
#
# TAP defaults to build-receiver/kinolane.tap (cmake --preset receiver);
# the instruction count needs the simulator built for mipsel
# (MIPSEL_BUILD, default build-mipsel, as tools/test.sh builds it) and is
# left out without it.
set -euo pipefail
cd "$(dirname "$0")/.."
check=0
if [ "${1:-}" = --check-readme ]; then
  check=1
  shift
fi
tap=${1:-build-receiver/kinolane.tap}
mipsel=${2:-build-mipsel}
sysroot=build-mipsel-sysroot
[ -f "$tap" ] || { echo "tapinfo: no $tap (cmake --preset receiver && cmake --build --preset receiver)" >&2; exit 1; }

# The README's table of sizes ("code", "read-only data", "data", "bss":
# the last figure of each row) may differ from the file's by at most 3 %:
# closer than that it still says what the file costs; further off it is
# stale and fails, with the figures to write in.
if [ "$check" = 1 ]; then
  mipsel-linux-gnu-size -A "$tap" | awk -v readme=README.md -v tap="$tap" '
    $1 ~ /^\.(text|init|fini|plt|MIPS\.stubs)$/ { now["code"] += $2 }
    $1 ~ /^\.rodata/ || $1 == ".eh_frame" || $1 == ".eh_frame_hdr" { now["read-only data"] += $2 }
    $1 ~ /^\.(data|sdata|got|data\.rel\.ro)/ { now["data"] += $2 }
    $1 ~ /^\.(bss|sbss)/ { now["bss"] += $2 }
    END {
      while ((getline line < readme) > 0) {
        if (line !~ /^\| (code|read-only data|data|bss)[ (|]/) continue
        split(line, cell, "|")
        part = cell[2]; sub(/^ /, "", part); sub(/ *\(.*$/, "", part); sub(/ *$/, "", part)
        said = cell[3]; gsub(/^ +| +$/, "", said); figure = said; gsub(/[^0-9]/, "", figure)
        seen[part] = 1
        off = figure - now[part]; if (off < 0) off = -off
        if (off * 100 > now[part] * 3) {
          printf "tapinfo: README.md says %s %s bytes, %s has %d\n", part, said, tap, now[part]
          bad = 1
        }
      }
      for (p in now) if (!(p in seen)) { printf "tapinfo: README.md has no row for %s\n", p; bad = 1 }
      if (bad) print "tapinfo: write the figures of tools/tapinfo.sh into the README'"'"'s size table"
      exit bad
    }'
  exit
fi

echo "== $tap: $(stat -c %s "$tap") bytes"
mipsel-linux-gnu-size -A "$tap" | awk '
  $1 ~ /^\.(text|init|fini|plt|MIPS\.stubs)$/ { code += $2 }
  $1 ~ /^\.rodata/ || $1 == ".eh_frame" || $1 == ".eh_frame_hdr" { rodata += $2 }
  $1 ~ /^\.(data|sdata|got|data\.rel\.ro)/ { data += $2 }
  $1 ~ /^\.(bss|sbss)/ { bss += $2 }
  END {
    printf "code    %9d bytes\nrodata  %9d bytes\ndata    %9d bytes\nbss     %9d bytes\n",
      code, rodata, data, bss
  }'

echo "== largest static tables"
mipsel-linux-gnu-nm -C -S --size-sort "$tap" | awk '$3 ~ /^[bBdDrR]$/' | tail -12 | sort -k2 -r |
  while read -r _ size kind name; do
    printf "%9d  %s  %s\n" "0x$size" "$( [ "$kind" = b ] || [ "$kind" = B ] && echo bss || { [ "$kind" = r ] || [ "$kind" = R ] && echo rodata || echo data; })" "$name"
  done

# The idle count is that of TAP itself, the file that ships, loaded by the
# mipsel simulator.
sim="$mipsel/kinolane-sim"
simtap="$tap"
if [ ! -x "$sim" ] || [ ! -d "$sysroot" ]; then
  echo "== idle event: no mipsel simulator in $mipsel; tools/test.sh builds it, or alone:"
  echo "   tools/setup.sh && cmake -S . -B $mipsel -G Ninja -DCMAKE_BUILD_TYPE=Release" \
    "-DCMAKE_TOOLCHAIN_FILE=\$PWD/cmake/mipsel-linux-gnu.cmake" \
    "-DKINOLANE_MIPSEL_SYSROOT=\$PWD/$sysroot && cmake --build $mipsel --target kinolane-sim"
  exit 0
fi

# Instructions the plug-in runs: qemu logs every instruction it executes
# (one instruction per block, no chaining) with its address; those inside
# the plug-in's code, from where the loader maps it, are counted.  Two runs
# that differ only in the number of idle events give the cost of one.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
text_end=$(mipsel-linux-gnu-readelf -lW "$simtap" | awk '$1 == "LOAD" && / R E / { print $6; exit }')
count() {
  rm -rf "$work/disk"
  qemu-mipsel-static -L "$sysroot" "$sim" --make-demo-disk "$work/disk" >/dev/null
  printf 'wait %d\nexit\n' "$1" >"$work/script"
  qemu-mipsel-static -L "$sysroot" -singlestep -d exec,nochain -D /dev/stderr -strace \
    "$sim" --disk "$work/disk" --tap "$simtap" --time "2026-01-01 20:00" --script "$work/script" \
    2>&1 >/dev/null | TAP="$(basename "$simtap")" SIZE="$text_end" perl -ne '
      BEGIN { $tap = $ENV{TAP}; $size = hex($ENV{SIZE}); $n = 0 }
      if (!defined $fd && /openat\(.*\Q$tap\E".*O_CLOEXEC.*= (\d+)/) { $fd = $1; next }
      if (defined $fd && !$base && /mmap2\(.*PROT_EXEC.*,$fd,0\) = (0x[0-9a-f]+)/) { $base = hex($1); next }
      if ($base && /^Trace [^\/]*\/([0-9a-f]+)\//) { my $pc = hex($1); $n++ if $pc >= $base && $pc < $base + $size }
      END { print "$n\n" }'
}
short=$(count 20)
long=$(count 120)
echo "== idle event: $(( (long - short) / 100 )) instructions of the plug-in per idle event" \
  "(demo disk, nothing playing; $short instructions for start-up and 20 idle events)"
