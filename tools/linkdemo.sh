#!/usr/bin/env bash
# Two linked receivers (Duplink) to try by hand: receiver A runs on this
# machine, receiver B in a network namespace of its own, joined to A by a
# virtual cable (A 10.77.1.1, B 10.77.1.2).  Each has its own demo disk and
# knows the other's address, so each lists, plays and downloads the
# other's recordings.  Both web remotes are printed; Ctrl-C ends both and
# removes the namespace and the cable.  Needs root (namespaces), and port
# 60 free on this machine for receiver A's link.  Playing or downloading a
# recording of the other receiver copies it for real: the demo disks'
# recordings are sparse, their copies take their full size (about 1 GB),
# except the few megabytes of each in /DataFiles/Clips.
#   tools/linkdemo.sh            remotes on 127.0.0.1:8080 (A) and 10.77.1.2:8081 (B)
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" = 0 ] || { echo "linkdemo: run as root (it makes a network namespace)" >&2; exit 1; }
tools/setup.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)"

ns=kinolane-b
here=10.77.1.1
there=10.77.1.2
work=link-demo
mkdir -p "$work"

# A disk per receiver, each told the other's address.
for side in a b; do
  disk="$work/disk-$side"
  [ -d "$disk" ] || build/kinolane-sim --make-demo-disk "$disk" >/dev/null
  mkdir -p "$disk/ProgramFiles/Settings/Kinolane"
  peer=$([ "$side" = a ] && echo "$there" || echo "$here")
  printf 'IP-Address=%s\r\nBuffer in MB=30\r\n' "$peer" \
    >"$disk/ProgramFiles/Settings/Kinolane/Duplink.ini"
done

cleanup() {
  trap - EXIT INT TERM
  kill "${pids[@]}" 2>/dev/null || true
  wait 2>/dev/null || true
  ip link del kl-a 2>/dev/null || true
  ip netns del "$ns" 2>/dev/null || true
}
pids=()
trap cleanup EXIT INT TERM

ip netns del "$ns" 2>/dev/null || true
ip link del kl-a 2>/dev/null || true
ip netns add "$ns"
ip link add kl-a type veth peer name kl-b
ip link set kl-b netns "$ns"
ip addr add "$here/24" dev kl-a
ip link set kl-a up
ip netns exec "$ns" ip link set lo up
ip netns exec "$ns" ip addr add "$there/24" dev kl-b
ip netns exec "$ns" ip link set kl-b up

build/kinolane-sim --disk "$work/disk-a" --web "127.0.0.1:${PORT_A:-8080}" &
pids+=($!)
ip netns exec "$ns" build/kinolane-sim --disk "$work/disk-b" --web "$there:${PORT_B:-8081}" &
pids+=($!)
echo "linkdemo: receiver A at http://127.0.0.1:${PORT_A:-8080}/, receiver B at the address B prints (with its token)"
echo "linkdemo: on either one, open the list and step with the list keys to \"Duplink\""
wait
