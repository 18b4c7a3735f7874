#!/usr/bin/env bash
# Fails when a name is defined in more than one place: a macro of the
# plug-in (platform/ included) or a constant of the simulator defined in two
# files, or twice in one.  Every fact has one home, in the header of the
# part that owns it; a second definition is a copy that will drift.
set -euo pipefail
cd "$(dirname "$0")/.."
git rev-parse --is-inside-work-tree >/dev/null 2>&1 || { echo "onehome: not a git checkout, skipped"; exit 0; }
status=0
report() {
  # stdin: "file<TAB>name" lines; prints every name with more than one line.
  sort -u | awk -F'\t' '{files[$2] = files[$2] " " $1; n[$2]++}
    END {for (k in n) if (n[k] > 1) print k ":" files[k]}' | sort
}
plugin=$(git grep -nE '^[[:space:]]*#[[:space:]]*define[[:space:]]+[A-Za-z_][A-Za-z_0-9]*' -- \
    platform base shell catalogue osd media link assets |
  grep -v '_H$' | sed -E 's/^([^:]+):([0-9]+):[[:space:]]*#[[:space:]]*define[[:space:]]+([A-Za-z_0-9]+).*/\1:\2\t\3/' |
  report)
sim=$( (git grep -nE '^[[:space:]]*(static[[:space:]]+)?(inline[[:space:]]+)?(constexpr|const)[[:space:]][^=;(]*\bk[A-Z][A-Za-z0-9]*[[:space:]]*(\[[^]]*\])?[[:space:]]*[=({]' -- sim |
  sed -E 's/^([^:]+):([0-9]+):[^=;(]*\b(k[A-Z][A-Za-z0-9]*)[[:space:]]*(\[[^]]*\])?[[:space:]]*[=({].*/\1:\2\t\3/'
  git grep -nE '^[[:space:]]*#[[:space:]]*define[[:space:]]+[A-Za-z_][A-Za-z_0-9]*' -- sim |
  grep -v '_H$' | sed -E 's/^([^:]+):([0-9]+):[[:space:]]*#[[:space:]]*define[[:space:]]+([A-Za-z_0-9]+).*/\1:\2\t\3/') |
  report)
if [ -n "$plugin" ]; then
  echo "macros defined more than once:"; echo "$plugin"; status=1
fi
if [ -n "$sim" ]; then
  echo "simulator constants defined more than once:"; echo "$sim"; status=1
fi
exit $status
