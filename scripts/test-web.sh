#!/usr/bin/env bash
# Builds the browser game (scripts/build-web.sh) and runs its tests in headless Chromium
# (tests/web, with playwright-core from npm driving Debian's chromium). The desktop game in
# build/ (scripts/build.sh) reads a save the page exported; set SPINSHOT_BIN for another one.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build-web.sh
cd tests/web
# The exact versions of package-lock.json; no browser download (none is asked for).
[ -d node_modules/playwright-core ] && npm ls --silent >/dev/null 2>&1 || npm ci --no-audit --no-fund --loglevel=error
export SPINSHOT_BIN=${SPINSHOT_BIN:-$PWD/../../build/spinshot}
node --test --test-concurrency=1 --test-reporter=spec
