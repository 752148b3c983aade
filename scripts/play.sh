#!/usr/bin/env bash
# Installs what the game needs, builds only the game and starts it. Extra arguments go to
# spinshot (see --help). The tests and benchmarks are built by scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --game
scripts/build.sh --game
exec build/spinshot "$@"
