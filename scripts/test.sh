#!/usr/bin/env bash
# Sets up, checks the formatting, builds (with GCC, and the game with clang 14 too) and runs
# every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/check_format.sh
scripts/build.sh
scripts/build.sh --clang
jobs=$(nproc 2>/dev/null || echo 2)
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
ctest --test-dir build --output-on-failure -j"$jobs"
# The browser game: its build and its tests in headless Chromium.
scripts/test-web.sh
