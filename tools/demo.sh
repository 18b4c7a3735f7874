#!/usr/bin/env bash
# Installs what is missing, builds the simulated receiver and Kinolane (and
# nothing else), runs a short demo scenario on a freshly written demo disk
# (./demo-disk) that writes screenshots, and then starts the web remote on
# that disk.
#   tools/demo.sh            scenario, then the web remote on 127.0.0.1:8080
#   PORT=9000 tools/demo.sh  another port
#   tools/demo.sh --no-web   the scenario only
#   tools/demo.sh --keep     keep the demo disk as the last run left it
#                            (without it every run starts from the disk as
#                            written)
#   tools/demo.sh --pair     two linked receivers instead, A and B, each with
#                            its own demo disk (./pair-disks/A and B); both
#                            in one page at http://127.0.0.1:8080/pair.  No
#                            root needed: the receivers and the cable between
#                            them live in namespaces of their own.
# What the receivers' shells print goes to a log file (demo-out/shell.log,
# pair-disks/A-shell.log and B-shell.log), the build's output to
# build/demo-build.log.
set -euo pipefail
cd "$(dirname "$0")/.."
# Ctrl-C ends the demo as soon as the step that runs has let go (a package
# being unpacked is finished first); a later run goes on from there.
trap 'echo "demo: interrupted" >&2; exit 130' INT

pair=0 web=1 keep=0
for a in "$@"; do
  case $a in
    --pair) pair=1 ;;
    --no-web) web=0 ;;
    --keep) keep=1 ;;
    *)
      echo "demo: unknown option $a (--pair, --no-web, --keep)" >&2
      exit 2
      ;;
  esac
done

tools/setup.sh --demo
echo "demo: building the simulator and the plug-in (build/demo-build.log)"
mkdir -p build
if ! { cmake -S . -B build -G Ninja && cmake --build build --target kinolane-sim; } \
  >build/demo-build.log 2>&1; then
  tail -n 20 build/demo-build.log >&2
  echo "demo: the build failed; build/demo-build.log has the whole of it" >&2
  exit 1
fi

# The demo disk as written, unless the user keeps what the last run left;
# written here, so that the simulator has nothing to say about it.
fresh() { # fresh DIR
  if [ "$keep" = 0 ] && [ -e "$1" ]; then rm -rf "$1"; fi
  if [ ! -e "$1" ]; then
    mkdir -p "$(dirname "$1")"
    build/kinolane-sim --make-demo-disk "$1" >/dev/null
  fi
}
if [ "$pair" = 1 ]; then
  [ "$keep" = 1 ] || { [ ! -e pair-disks ] || rm -rf pair-disks; }
  fresh pair-disks/A
  fresh pair-disks/B
  echo "demo: open the page below in a browser; Ctrl-C ends both receivers"
  exec build/kinolane-sim --disk pair-disks --pair "${PORT:-8080}"
fi
fresh demo-disk
out=demo-out
mkdir -p "$out"
rm -f "$out/shell.log"
sed "s|@OUT@|$out|g" tools/demo.script | build/kinolane-sim --shell-log "$out/shell.log" --script -
echo "demo: screenshots and status written to $(pwd)/$out"
echo "demo: the receiver's shell output goes to $out/shell.log"
[ "$web" = 0 ] && exit 0
echo "demo: open the address below in a browser; Ctrl-C ends the receiver"
exec build/kinolane-sim --shell-log "$out/shell.log" --web "127.0.0.1:${PORT:-8080}"
