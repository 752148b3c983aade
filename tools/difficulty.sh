#!/usr/bin/env bash
# Measures the match against the computer with a gunner that plays like a new human
# (--novice, battle/NoviceGunner.h): for each planet offered as an opponent, in the order the
# menu offers them, how many of N matches (seeds 1..N) the novice won and the median length of
# a match in game seconds; then the same for campaign levels (the novice plays the level's
# person), the first level of the map unless LEVELS names others.
# Usage: tools/difficulty.sh [matches per planet, default 20] [spinshot binary]
# PLANETS="1 9" measures only those planet ids (PLANETS=none: no planet); LEVELS="c1_first_contact"
# those levels (LEVELS=none: no level); JOBS (default 4) matches run at once.
set -euo pipefail
cd "$(dirname "$0")/.."
n=${1:-20}
bin=$(realpath "${2:-build/spinshot}")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
one() {  # one PLANET|level:ID SEED: prints "WON SECONDS" (WON 1 when the novice won)
  local d=$tmp/$1-$2
  mkdir -p "$d"
  local args=(--scene Fight2AI)
  if [[ $1 == level:* ]]; then
    args=(--scene FightTraining --level "${1#level:}")
    printf '{"ints": {}, "strings": {}}\n' >"$d/settings.json"
  else
    printf '{"ints": {"PlanetId2": %s}, "strings": {}}\n' "$1" >"$d/settings.json"
  fi
  "$bin" --headless --novice "${args[@]}" --seed "$2" --exit-after-match --max-seconds 900 \
    --data-dir "$d" 2>/dev/null | grep '^match-result' | head -1 |
    python3 -c 'import json, sys
line = sys.stdin.read()
if not line: sys.stdout.write("0 900\n"); sys.exit()
r = json.loads(line.split(" ", 1)[1])
won = r["won"] if "won" in r else r["winner"] == 1
# One write: the matches run side by side into one pipe, and an unbuffered print
# (PYTHONUNBUFFERED) writes each of its parts on its own, so lines would mix.
sys.stdout.write("%d %s\n" % (1 if won else 0, r["seconds"]))' || echo 0 900
}
row() {  # row KEY ID NAME: one line of the table
  local results wins median
  results=$(seq 1 "$n" | xargs -P "${JOBS:-4}" -I{} bash -c "one $1 {}")
  wins=$(awk '{s += $1} END {print s + 0}' <<<"$results")
  median=$(awk '{print $2}' <<<"$results" | sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}')
  printf '%-17s %-12s %3d/%d  %3d%%  %6.0f\n' "$2" "$3" "$wins" "$n" $((100 * wins / n)) "$median"
}
export -f one
export bin tmp
printf '%-17s %-12s %s\n' planet name "novice wins  median s"
if [ "${PLANETS:-}" != none ]; then
  for f in $(grep -o '"Planets/Planet[0-9]*"' resources/Managers/Persistent.json | tr -d '"'); do
    json=resources/$f.json
    grep -q '"showInAIChallenge": true' "$json" || continue
    id=$(grep -o '"id": [0-9]*' "$json" | head -1 | grep -o '[0-9]*')
    [ -z "${PLANETS:-}" ] || grep -qw "$id" <<<"$PLANETS" || continue
    name=$(grep -o '"shortDescription": "[^"]*"' "$json" | head -1 | sed 's/.*: "//; s/"$//')
    row "$id" "$id" "$name"
  done
fi
levels=${LEVELS:-$("$bin" --list-levels --data-dir "$tmp/list" | head -1 | cut -f1)}
[ "$levels" = none ] && exit 0
for level in $levels; do
  name=$("$bin" --list-levels --data-dir "$tmp/list" | awk -F'\t' -v id="$level" '$1 == id {print $2}')
  row "level:$level" "$level" "${name:0:12}"
done
