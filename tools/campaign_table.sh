#!/usr/bin/env bash
# Per-level win rate and mean length of the campaign with the computer playing the player's
# planet (--autoplay), over seeds 1..N: the table to retune levels by.
# usage: tools/campaign_table.sh [SEEDS=10] [SPINSHOT=build/spinshot] [LEVEL...]
# A run that has not ended after 240 game seconds counts as a loss of 240 s.
set -uo pipefail
seeds=${1:-10}
bin=${2:-build/spinshot}
shift $(( $# > 2 ? 2 : $# ))
levels=("$@")
[ ${#levels[@]} -gt 0 ] || mapfile -t levels < <("$bin" --list-levels | cut -f1)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
printf 'level\twins\tmean seconds\n'
for lv in "${levels[@]}"; do
  wins=0 total=0
  for s in $(seq 1 "$seeds"); do
    line=$("$bin" --headless --scene FightTraining --level "$lv" --autoplay --seed "$s" --exit-after-match \
      --max-seconds 240 --data-dir "$tmp/$lv-$s" 2>/dev/null | grep '^match-result ')
    sec=240 won=false
    if [ -n "$line" ]; then
      sec=$(sed 's/.*"seconds":\([0-9.]*\).*/\1/' <<<"$line")
      won=$(sed 's/.*"won":\([a-z]*\).*/\1/' <<<"$line")
    fi
    [ "$won" = true ] && wins=$((wins + 1))
    total=$(awk -v a="$total" -v b="$sec" 'BEGIN { print a + b }')
  done
  awk -v l="$lv" -v w="$wins" -v n="$seeds" -v t="$total" 'BEGIN { printf "%s\t%d/%d\t%.1f\n", l, w, n, t / n }'
done
