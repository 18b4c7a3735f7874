#!/usr/bin/env bash
# Installs what is missing, builds Kinolane and the simulated receiver, and
# runs every test: once in the plain build, once with AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
jobs=$(nproc)
for cfg in "build" "build-asan -DKINOLANE_SANITIZE=ON"; do
  set -- $cfg
  dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1 ctest --test-dir "$dir" -j "$jobs" --output-on-failure
done

# Every fuzz target for 30 seconds, all at once, and one virtual hour of the
# soak with a fixed seed in the sanitizer build.
tools/fuzz.sh 30
tools/soak.sh 1 1
