#!/usr/bin/env bash
# The same seed gives the same run: two headless runs of a scene print the same lines.
# usage: same_run_twice.sh SPINSHOT SCENE SECONDS SEED
set -euo pipefail
bin=$1 scene=$2 secs=$3 seed=$4
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$bin" --headless --data-dir "$tmp/d1" --scene "$scene" --max-seconds "$secs" --seed "$seed" >"$tmp/a.txt"
"$bin" --headless --data-dir "$tmp/d2" --scene "$scene" --max-seconds "$secs" --seed "$seed" >"$tmp/b.txt"
[ -s "$tmp/a.txt" ] || { echo "the run printed nothing"; exit 1; }
diff "$tmp/a.txt" "$tmp/b.txt"
