#!/usr/bin/env bash
# Installs every Debian package that building Kinolane, running the
# simulated receiver and running the tests need, when it is missing.
# Idempotent and quiet when everything is there.
#   tools/setup.sh          everything tools/test.sh needs
#   tools/setup.sh --demo   only what building and running the simulator
#                           and the plug-in on this PC need (tools/demo.sh):
#                           nothing for the receiver's CPU, no browser
set -euo pipefail
# Ctrl-C stops the set-up once the package being unpacked is in place; a
# later run finishes what was left (dpkg --configure -a, then the rest).
trap 'echo "setup: interrupted" >&2; exit 130' INT
demo=0
case ${1:-} in
  --demo) demo=1 ;;
  "") ;;
  *)
    echo "setup: unknown option $1 (--demo)" >&2
    exit 2
    ;;
esac

# The simulator and the plug-in on this PC.  The configuration of a build
# looks for the test and benchmark libraries too.
packages=(
  g++ cmake ninja-build pkg-config git
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libpng-dev libfreetype-dev fonts-liberation2
  busybox util-linux nlohmann-json3-dev
  # The link tests join two network namespaces of their own.
  iproute2
  # The link between two receivers: its FTP service and client.
  ipsvd vsftpd wget
  # The web remote.
  libcpp-httplib-dev libssl-dev
)
if [ "$demo" = 0 ]; then
  packages+=(
    # The receiver build and the suite on its CPU.
    g++-mipsel-linux-gnu qemu-user-static
    # The web remote's browser test.
    nodejs chromium
    # tools/bench.sh: instruction counts and system calls.
    valgrind strace
    # The fuzz targets: clang with libFuzzer and the sanitizers' runtime.
    clang-14 libclang-rt-14-dev
    # The format check of tools/test.sh, and the ownership count of
    # tools/owners.py (clang's syntax tree, read by Python).
    clang-format-14 python3
  )
  # Node.js packages that bring their own npm (as the machine's Node.js 20
  # does) conflict with Debian's npm package: it is needed only without one.
  command -v npm >/dev/null || packages+=(npm)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

install_packages() {
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "setup: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
    sudo="sudo"
  fi
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # An installation that was cut short left packages unpacked but not
  # configured: those are finished first.
  if [ -n "$(dpkg --audit 2>/dev/null)" ]; then
    echo "setup: finishing the packages an earlier run left half-installed"
    $sudo dpkg --configure -a >/dev/null
  fi
  # The package lists may be missing or old on a fresh machine: update once
  # when an install fails.
  if ! $sudo apt-get install -y -qq "${missing[@]}" >/dev/null 2>&1; then
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
  fi
}
[ ${#missing[@]} -eq 0 ] || install_packages
[ "$demo" = 0 ] || exit 0

# playwright-core for tests/browser, exactly as its package-lock.json pins it.
# npm writes node_modules/.package-lock.json last: without it an earlier
# install was cut short.
browser="$(cd "$(dirname "$0")/.." && pwd)/tests/browser"
if [ ! -f "$browser/node_modules/.package-lock.json" ]; then
  (cd "$browser" && npm ci --silent --no-audit --no-fund >/dev/null)
fi

# ---- The target's libraries for the suite under qemu-mipsel -----------------
# The simulator and the tests, cross-built for the receiver's CPU, link
# Debian's mipsel libraries.  They are fetched with apt into a package state
# of their own and unpacked into build-mipsel-sysroot, so that the build
# machine's package configuration stays as it is (no foreign architecture is
# added).  The sysroot holds the target's C library too, for the emulator.
mipsel_packages=(
  libc6 libgcc-s1 libstdc++6 libatomic1 zlib1g zlib1g-dev libpng16-16 libpng-dev
  libgtest-dev libgmock-dev nlohmann-json3-dev
  libcpp-httplib0.11 libcpp-httplib-dev libssl3 libssl-dev libbrotli1 libbrotli-dev
)
root="$(cd "$(dirname "$0")/.." && pwd)"
sysroot="$root/build-mipsel-sysroot"
stamp="$sysroot/.packages"
if [ "$(cat "$stamp" 2>/dev/null)" != "${mipsel_packages[*]}" ]; then
  echo "setup: fetching the mipsel libraries into $sysroot"
  state="$sysroot.apt"
  mkdir -p "$state/lists/partial" "$state/cache/archives/partial" "$state/debs"
  touch "$state/status"
  apt_opts=(-qq -o "Dir::State=$state" -o "Dir::State::Lists=$state/lists"
    -o "Dir::State::status=$state/status" -o "Dir::Cache=$state/cache"
    -o APT::Architecture=mipsel -o APT::Architectures=mipsel
    -o APT::Sandbox::User=root -o Debug::NoLocking=1)
  apt-get "${apt_opts[@]}" update >/dev/null
  (cd "$state/debs" && apt-get "${apt_opts[@]}" download "${mipsel_packages[@]}" >/dev/null)
  rm -rf "$sysroot"
  mkdir -p "$sysroot"
  for deb in "$state/debs"/*.deb; do dpkg-deb -x "$deb" "$sysroot"; done
  # Absolute links inside the packages point into the sysroot.
  find "$sysroot" -type l -lname '/*' | while read -r link; do
    ln -sfn "$sysroot$(readlink "$link")" "$link"
  done
  rm -rf "$state"
  echo "${mipsel_packages[*]}" >"$stamp"
fi
