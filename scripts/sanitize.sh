#!/usr/bin/env bash
# Builds everything with the address and undefined-behaviour sanitizers (SPINSHOT_SANITIZE=ON)
# into build-sanitize/ and runs every test there; any report fails the run.
# Usage: scripts/sanitize.sh [ctest arguments...], e.g. scripts/sanitize.sh -R Nrbf
# Environment: BUILD_DIR (default build-sanitize), JOBS (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
BUILD_DIR=${BUILD_DIR:-build-sanitize}
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSPINSHOT_SANITIZE=ON -DSPINSHOT_BENCH=OFF >/dev/null
cmake --build "$BUILD_DIR" -j"$JOBS"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
# Stop at the first report instead of carrying on; leaks count as failures.
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$JOBS" "$@"
