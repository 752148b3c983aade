#!/usr/bin/env bash
# Measures the match against the computer with a gunner that plays like a new human
# (--novice, battle/NoviceGunner.h): for each planet offered as an opponent, in the order the
# menu offers them, how many of N matches (seeds 1..N) the novice wins.
# Usage: tools/difficulty.sh [matches per planet, default 20] [spinshot binary]
# PLANETS="1 9" measures only those planet ids; JOBS (default 4) matches run at once.
set -euo pipefail
cd "$(dirname "$0")/.."
n=${1:-20}
bin=$(realpath "${2:-build/spinshot}")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
one() {  # one PLANET SEED: prints 1 when the novice won
  local d=$tmp/$1-$2
  mkdir -p "$d"
  printf '{"ints": {"PlanetId2": %s}, "strings": {}}\n' "$1" >"$d/settings.json"
  "$bin" --headless --novice --scene Fight2AI --seed "$2" --exit-after-match --max-seconds 900 \
    --data-dir "$d" 2>/dev/null | grep '^match-result' | grep -c '"winner":1' || true
}
export -f one
export bin tmp
printf '%-7s %-12s %s\n' planet name "novice wins"
for f in $(grep -o '"Planets/Planet[0-9]*"' resources/Managers/Persistent.json | tr -d '"'); do
  json=resources/$f.json
  grep -q '"showInAIChallenge": true' "$json" || continue
  id=$(grep -o '"id": [0-9]*' "$json" | head -1 | grep -o '[0-9]*')
  [ -z "${PLANETS:-}" ] || grep -qw "$id" <<<"$PLANETS" || continue
  name=$(grep -o '"shortDescription": "[^"]*"' "$json" | head -1 | sed 's/.*: "//; s/"$//')
  wins=$(seq 1 "$n" | xargs -P "${JOBS:-4}" -I{} bash -c "one $id {}" | paste -sd+ | bc)
  printf '%-7s %-12s %3d/%d  %3d%%\n' "$id" "$name" "$wins" "$n" $((100 * wins / n))
done
