#!/usr/bin/env bash
# Sets up, builds and starts the game. Extra arguments go to spinshot (see --help).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
exec build/spinshot "$@"
