#!/usr/bin/env bash
# What the receiver's owner reads in docs/receiver.md: every key that
# Kinolane reads from Duplink.ini (base/linksettings.cpp) is described there as
# it is written in the file, "Key=".
#
#   docs.test.sh SOURCE_DIR
set -uo pipefail
src=$1
passed=0 failed=0
keys=$(sed -n 's/^#define KEY_[A-Z_]* "\(.*\)"$/\1/p' "$src/base/linksettings.cpp")
[ -n "$keys" ] || { echo "FAIL: no keys found in base/linksettings.cpp"; keys=; failed=1; }
while IFS= read -r key; do
  [ -n "$key" ] || continue
  if grep -qF "\`$key=\`" "$src/docs/receiver.md"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL: docs/receiver.md does not describe the Duplink.ini key $key="
  fi
done <<<"$keys"
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
