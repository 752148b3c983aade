#!/usr/bin/env bash
# Installs the Debian packages that are missing: with --game only what building and playing the
# game needs; otherwise also what the tests and benchmarks need. Mono is only for the test that
# reads our save files with the runtime's own binary formatter; the room service's tests start
# redis-server themselves.
set -euo pipefail
game=(build-essential cmake pkg-config libbox2d-dev nlohmann-json3-dev libsdl2-dev libsdl2-ttf-dev
      fonts-dejavu-core libpng-dev zlib1g-dev libenet-dev libhiredis-dev libcli11-dev libspdlog-dev libfmt-dev
      libboost-dev)
tests=(googletest libgtest-dev libgmock-dev libbenchmark-dev clang-format-14 mono-mcs mono-runtime redis-server redis-sentinel
       nftables vde-switch vde-wirefilter iproute2)
packages=("${game[@]}")
[ "${1:-}" = "--game" ] || packages+=("${tests[@]}")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  # Several builds on one machine may install at once: wait for dpkg's lock instead of failing.
  $SUDO apt-get -o DPkg::Lock::Timeout=900 update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=900 install -y --no-install-recommends "${missing[@]}"
fi
