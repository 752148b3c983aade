#!/usr/bin/env bash
# The browser game's figures (tests/web/figures.mjs): page against desktop speed (whole runs and
# the match's own steps), the frame times of a four-player match, the first menu frame and the
# download size. Builds both games first.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh --game
scripts/build-web.sh
cd tests/web
[ -d node_modules/playwright-core ] || npm ci --no-audit --no-fund --loglevel=error
SPINSHOT_BIN=${SPINSHOT_BIN:-$PWD/../../build/spinshot} node figures.mjs
