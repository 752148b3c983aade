#!/usr/bin/env bash
# Installs the Debian packages the game and its tests need (only those missing). Mono is
# only for the test that reads our save files with the runtime's own binary formatter; redis-server
# is started by the room service's tests themselves (nothing runs as a system service).
set -euo pipefail
packages=(build-essential cmake pkg-config libbox2d-dev nlohmann-json3-dev libsdl2-dev libsdl2-ttf-dev
          fonts-dejavu-core libpng-dev zlib1g-dev googletest libgtest-dev libgmock-dev libbenchmark-dev
          mono-mcs mono-runtime
          libenet-dev libhiredis-dev redis-server libcli11-dev libspdlog-dev libfmt-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
