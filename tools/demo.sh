#!/usr/bin/env bash
# Installs what is missing, builds Kinolane and the simulated receiver, runs
# a short demo scenario on the demo disk (./demo-disk, written when missing)
# that writes screenshots, and then starts the web remote on that disk.
#   tools/demo.sh            scenario, then the web remote on 127.0.0.1:8080
#   PORT=9000 tools/demo.sh  another port
#   tools/demo.sh --no-web   the scenario only
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)"
out=demo-out
mkdir -p "$out"
sed "s|@OUT@|$out|g" tools/demo.script | build/kinolane-sim --script -
echo "demo: screenshots and status written to $(pwd)/$out"
[ "${1:-}" = "--no-web" ] && exit 0
echo "demo: open the address below in a browser; Ctrl-C ends the receiver"
exec build/kinolane-sim --web "127.0.0.1:${PORT:-8080}"
