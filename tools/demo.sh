#!/usr/bin/env bash
# Installs what is missing, builds Kinolane and the simulated receiver, runs
# a short demo scenario on the demo disk (./demo-disk, written when missing)
# that writes screenshots, and then starts the web remote on that disk.
#   tools/demo.sh            scenario, then the web remote on 127.0.0.1:8080
#   PORT=9000 tools/demo.sh  another port
#   tools/demo.sh --no-web   the scenario only
#   tools/demo.sh --pair     two linked receivers instead, A and B, each with
#                            its own demo disk (./pair-disks/A and B); both
#                            in one page at http://127.0.0.1:8080/pair.  No
#                            root needed: the receivers and the cable between
#                            them live in namespaces of their own.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)"
if [ "${1:-}" = "--pair" ]; then
  echo "demo: open the page below in a browser; Ctrl-C ends both receivers"
  exec build/kinolane-sim --disk pair-disks --pair "${PORT:-8080}"
fi
out=demo-out
mkdir -p "$out"
sed "s|@OUT@|$out|g" tools/demo.script | build/kinolane-sim --script -
echo "demo: screenshots and status written to $(pwd)/$out"
[ "${1:-}" = "--no-web" ] && exit 0
echo "demo: open the address below in a browser; Ctrl-C ends the receiver"
exec build/kinolane-sim --web "127.0.0.1:${PORT:-8080}"
