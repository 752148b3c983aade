#!/usr/bin/env bash
# Configures and builds into build/ (idempotent). With --game only the game itself, without its
# tests and benchmarks; otherwise everything. Other arguments go to cmake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
if [ "${1:-}" = "--game" ]; then
  shift
  # A first configure for playing skips the test and benchmark libraries; a tree the test
  # script already configured keeps its settings.
  extra=()
  [ -f build/CMakeCache.txt ] || extra=(-DSPINSHOT_TESTS=OFF -DSPINSHOT_BENCH=OFF)
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${extra[@]}" "$@" >/dev/null
  cmake --build build -j"$jobs" --target spinshot
else
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSPINSHOT_TESTS=ON -DSPINSHOT_BENCH=ON "$@" >/dev/null
  cmake --build build -j"$jobs"
fi
