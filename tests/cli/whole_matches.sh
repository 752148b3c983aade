#!/usr/bin/env bash
# Whole local matches played by the computer end with one match-result line and exit 0.
# usage: whole_matches.sh SPINSHOT
set -euo pipefail
bin=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
check() {  # scene seed
  local out
  out=$("$bin" --headless --data-dir "$tmp/$1-$2" --scene "$1" --autoplay --seed "$2" --exit-after-match --max-seconds 3000)
  local lines
  lines=$(grep -c '^match-result ' <<<"$out" || true)
  [ "$lines" = 1 ] || { echo "$1 seed $2: expected one match-result line, got $lines"; echo "$out"; exit 1; }
  grep -q "\"scene\":\"$1\"" <<<"$out" || { echo "$1 seed $2: wrong scene in $out"; exit 1; }
  if [ "$1" != Fight4Local ]; then
    grep -q '"winner":[12]' <<<"$out" || { echo "$1 seed $2: no winner in $out"; exit 1; }
  fi
  echo "$out"
}
for s in 1 2 3; do check Fight2AI "$s"; done
check Fight2Local 5
check Fight4Local 7
