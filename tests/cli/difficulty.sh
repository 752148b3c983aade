#!/usr/bin/env bash
# The computer challenge's first opponent and the first campaign level teach: a gunner that plays
# like a new human wins at least 8 of 10 of each, in 3 minutes of game time (median) at most;
# the last opponent stays out of its reach: at most 1 of 10 (seeds 1 to 10; the table of every
# planet: tools/difficulty.sh).
set -uo pipefail
root=$1 bin=$2
out=$(cd "$root" && JOBS=2 PLANETS="1 9" tools/difficulty.sh 10 "$bin") || { echo "$out"; exit 1; }
echo "$out"
read -r first first_median < <(awk '$1 == 1 {split($3, w, "/"); print w[1], $NF}' <<<"$out")
last=$(awk '$1 == 9 {split($3, w, "/"); print w[1]}' <<<"$out")
level=$(awk 'NR > 1 && $1 !~ /^[0-9]+$/ {split($(NF - 2), w, "/"); print w[1], $NF}' <<<"$out")
[ -n "$first" ] && [ -n "$last" ] && [ -n "$level" ] || { echo "FAIL: no table"; exit 1; }
[ "$first" -ge 8 ] || { echo "FAIL: the first opponent won $((10 - first)) of 10 against a new player"; exit 1; }
[ "$first_median" -le 180 ] || { echo "FAIL: the first opponent takes a new player $first_median s (median)"; exit 1; }
[ "$last" -le 1 ] || { echo "FAIL: a new player beat the hardest opponent $last times of 10"; exit 1; }
read -r won median <<<"$level"
[ "$won" -ge 8 ] || { echo "FAIL: a new player won the first level $won times of 10"; exit 1; }
[ "$median" -le 180 ] || { echo "FAIL: the first level takes a new player $median s (median)"; exit 1; }
