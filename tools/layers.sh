#!/usr/bin/env bash
# Checks that the plug-in's includes point down its layers: a file includes
# headers of its own folder and of the layers below it, never of one above.
# The order is read from the "Layers, lowest first:" line of base/base.h,
# its one written home.  Prints every include against it and exits 1 when
# there is one.
#
# Usage: tools/layers.sh [SOURCE_DIR]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

order=$(sed -n 's/^\*\* Layers, lowest first: //p' base/base.h)
[ -n "$order" ] || { echo "layers: no 'Layers, lowest first:' line in base/base.h" >&2; exit 2; }

declare -A rank
i=0
for layer in $order; do
  rank[$layer]=$i
  i=$((i + 1))
done

bad=0
for layer in $order; do
  [ -d "$layer" ] || continue
  for f in "$layer"/*.h "$layer"/*.cpp; do
    [ -e "$f" ] || continue
    while IFS=: read -r line target; do
      to=${target%%/*}
      [ -n "${rank[$to]+x}" ] || continue
      if [ "${rank[$to]}" -gt "${rank[$layer]}" ]; then
        echo "$f:$line: includes $target, a layer above $layer"
        bad=1
      fi
    done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$f" |
      sed 's/^\([0-9]*\):[^"]*"\([^"]*\)".*/\1:\2/')
  done
done

if [ "$bad" -eq 0 ]; then
  echo "layers: every include points down ($order)"
fi
exit "$bad"
