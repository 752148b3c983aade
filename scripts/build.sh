#!/usr/bin/env bash
# Configures and builds into build/ (idempotent), warnings as errors (SPINSHOT_WERROR). With
# --game only the game itself, without its tests and benchmarks; with --clang the game and its
# libraries with clang 14 into build-clang/ (the check that the tree builds with both
# compilers); otherwise everything. Other arguments go to cmake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
# A new build tree is made for Ninja where it is installed: it compiles the libraries side by
# side (Make waits for a library's dependencies before compiling it). A tree made before keeps
# its generator.
generator() {
  [ ! -f "$1/CMakeCache.txt" ] && command -v ninja >/dev/null && echo "-GNinja"
  return 0
}
if [ "${1:-}" = "--game" ]; then
  shift
  # A first configure for playing skips the test and benchmark libraries; a tree the test
  # script already configured keeps its settings.
  extra=()
  [ -f build/CMakeCache.txt ] || extra=(-DSPINSHOT_TESTS=OFF -DSPINSHOT_BENCH=OFF)
  cmake $(generator build) -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSPINSHOT_WERROR=ON "${extra[@]}" "$@" >/dev/null
  cmake --build build -j"$jobs" --target spinshot
elif [ "${1:-}" = "--clang" ]; then
  shift
  # Unoptimised and without debug information: the compiler's own checks, at the least cost;
  # every file compiled on its own (not in batches), so a file that lacks an include its
  # batch neighbours bring fails here.
  cmake $(generator build-clang) -S . -B build-clang -DSPINSHOT_UNITY=OFF -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 -DCMAKE_C_FLAGS_DEBUG=-O0 \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DSPINSHOT_TESTS=OFF -DSPINSHOT_BENCH=OFF \
    -DSPINSHOT_WERROR=ON "$@" >/dev/null
  cmake --build build-clang -j"$jobs" --target spinshot
else
  cmake $(generator build) -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSPINSHOT_TESTS=ON -DSPINSHOT_BENCH=ON -DSPINSHOT_WERROR=ON "$@" >/dev/null
  cmake --build build -j"$jobs"
fi
