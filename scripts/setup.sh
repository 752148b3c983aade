#!/usr/bin/env bash
# Installs the Debian packages that are missing: with --game only what building and playing the
# game needs; otherwise also what the tests and benchmarks need. Mono is only for the test that
# reads our save files with the runtime's own binary formatter; the room service's tests start
# redis-server themselves; clang builds the fuzz targets.
set -euo pipefail
game=(build-essential cmake ninja-build pkg-config libbox2d-dev nlohmann-json3-dev libsdl2-dev libsdl2-ttf-dev
      libpng-dev zlib1g-dev libenet-dev libhiredis-dev libcli11-dev libspdlog-dev libfmt-dev
      libboost-dev libfontconfig-dev)
tests=(clang-14 dpkg-dev fonts-dejavu-core googletest libgtest-dev libgmock-dev libbenchmark-dev clang-format-14 mono-mcs mono-runtime redis-server redis-sentinel
       nftables vde-switch vde-wirefilter iproute2 libclang-rt-14-dev)
# The browser build (scripts/build-web.sh) and its tests in headless Chromium; its libraries are
# built from Debian's source packages (apt-get source, which needs dpkg-dev and a deb-src entry).
web=(emscripten node-acorn dpkg-dev fonts-dejavu-core chromium python3)
packages=("${game[@]}")
case "${1:-}" in
  --game) ;;
  --web) packages+=("${web[@]}") ;;
  *) packages+=("${tests[@]}" "${web[@]}") ;;
esac
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
# A deb-src entry for every deb entry of the machine's sources, once, for apt-get source.
if [ "${1:-}" != "--game" ] && [ ! -e /etc/apt/sources.list.d/spinshot-src.sources ] &&
  [ ! -e /etc/apt/sources.list.d/spinshot-src.list ] && ! grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  echo "adding deb-src entries for the web build's library sources"
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] && sed -E 's/^Types:.*/Types: deb-src/' "$f"
    echo
  done | $SUDO tee /etc/apt/sources.list.d/spinshot-src.sources >/dev/null
  { [ -e /etc/apt/sources.list ] && sed -nE 's/^deb (.*)/deb-src \1/p' /etc/apt/sources.list; } |
    $SUDO tee /etc/apt/sources.list.d/spinshot-src.list >/dev/null
  need_update=1
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node.js with npm for the browser tests, Debian's unless the machine has its own.
if [ "${1:-}" != "--game" ] && ! command -v npm >/dev/null; then missing+=(nodejs npm); fi
if [ ${#missing[@]} -gt 0 ] || [ -n "${need_update:-}" ]; then
  echo "installing: ${missing[*]}"
  # Several builds on one machine may install at once: wait for dpkg's lock instead of failing.
  $SUDO apt-get -o DPkg::Lock::Timeout=900 update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=900 install -y --no-install-recommends "${missing[@]}"
fi
