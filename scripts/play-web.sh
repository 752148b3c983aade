#!/usr/bin/env bash
# Builds the browser game (scripts/build-web.sh) and serves it on 127.0.0.1 for a browser on
# this machine: open the address it prints. PORT (default 8080) picks the port.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --web
scripts/build-web.sh
exec python3 scripts/serve_web.py --port "${PORT:-8080}" --dir build-web
