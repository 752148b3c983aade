#!/usr/bin/env bash
# Builds the game for the browser into build-web/: index.html, index.js, index.wasm and the
# packed resources index.data. The libraries come from scripts/web-deps.sh (built once into a
# cache outside the tree). Other arguments go to cmake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 4 ] && jobs=4
prefixes=$(scripts/web-deps.sh)
# Debian's acorn (node-acorn) for the optimised link, wherever this machine's node looks.
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs:/usr/lib/nodejs
# New library builds: a fresh configure, so that nothing cached points into the old ones.
if [ "$(cat build-web/cmake/.prefixes 2>/dev/null)" != "$prefixes" ]; then
  rm -f build-web/cmake/CMakeCache.txt
  mkdir -p build-web/cmake
  echo "$prefixes" >build-web/cmake/.prefixes
fi
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
emcmake cmake -S . -B build-web/cmake -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DSPINSHOT_WERROR=OFF -DSPINSHOT_TESTS=OFF -DSPINSHOT_BENCH=OFF \
  -DSPINSHOT_WEB_PREFIXES="$prefixes" -DSPINSHOT_WEB_OUTPUT_DIR="$PWD/build-web" "${launcher[@]}" "$@" >/dev/null
cmake --build build-web/cmake -j"$jobs" --target "${SPINSHOT_WEB_TARGET:-spinshot}"
