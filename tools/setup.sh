#!/usr/bin/env bash
# Installs every Debian package that building Kinolane, running the
# simulated receiver and running the tests need, when it is missing.
# Idempotent and quiet when everything is there.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config git
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libpng-dev libfreetype-dev fonts-liberation2
  busybox util-linux nlohmann-json3-dev
  # The link tests join two network namespaces of their own.
  iproute2
  # The link between two receivers: its FTP service and client.
  ipsvd vsftpd wget
  # The web remote and its browser test.
  libcpp-httplib-dev libssl-dev nodejs chromium
  # The fuzz targets: clang with libFuzzer and the sanitizers' runtime.
  clang-14 libclang-rt-14-dev
)
# Node.js packages that bring their own npm (as the machine's Node.js 20
# does) conflict with Debian's npm package: it is needed only without one.
command -v npm >/dev/null || packages+=(npm)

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
  # The package lists may be missing or old on a fresh machine: update once
  # when an install fails.
  if ! $sudo apt-get install -y -qq "${missing[@]}" >/dev/null 2>&1; then
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
  fi
}
[ ${#missing[@]} -eq 0 ] || install_packages

# playwright-core for tests/browser, exactly as its package-lock.json pins it.
browser="$(cd "$(dirname "$0")/.." && pwd)/tests/browser"
if [ ! -d "$browser/node_modules/playwright-core" ]; then
  (cd "$browser" && npm ci --silent --no-audit --no-fund >/dev/null)
fi
