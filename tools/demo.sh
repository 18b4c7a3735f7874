#!/usr/bin/env bash
# Installs what is missing, builds Kinolane and the simulated receiver, and
# runs a short demo scenario on the demo disk that writes screenshots.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)"
out=demo-out
mkdir -p "$out"
sed "s|@OUT@|$out|g" tools/demo.script | build/kinolane-sim --script -
echo "demo: screenshots and status written to $(pwd)/$out"
