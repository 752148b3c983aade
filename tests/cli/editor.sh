#!/usr/bin/env bash
# The level editor driven by scripted touches: a level is made, saved through the capture and
# exported; after a restart LOAD brings it back; the saved level file plays; PLAY tries the
# level at once and comes back to the editor.
# usage: editor.sh SPINSHOT SCRIPTS_DIR
set -uo pipefail
bin=$1
scripts=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0
run() {  # script, extra args...
  local script=$1; shift
  "$bin" --headless --verbose --seed 2 --data-dir "$tmp/data" --scene LevelEditor --input "$scripts/$script" "$@" 2>&1
}
out=$(run make_level.jsonl --max-seconds 3)
grep -q "^spinshot: editor: saved to $tmp/data/level1.ffr$" <<<"$out" || { echo "FAIL: no save: $out"; fail=1; }
grep -q "^spinshot: editor: exported as Levels/my_level" <<<"$out" || { echo "FAIL: no export: $out"; fail=1; }
python3 - "$tmp/data/Levels/my_level.json" <<'PY' || { echo "FAIL: the exported level is not the edited one"; fail=1; }
import json, sys
l = json.load(open(sys.argv[1]))["_levelDescription"]
bots = [p for p in l["planets"] if not p["isHuman"]]
ok = l["name"] == "My level two" and l["winCount"] == 2 and len(bots) == 2
ok = ok and any(p["maxHealth"] == 4 and p["position"][0] < -1 for p in bots)  # the dragged, stronger one
sys.exit(0 if ok else 1)
PY

# A new run of the game finds the saved level again.
out=$(run load.jsonl --max-seconds 1)
grep -q '^spinshot: editor: loaded "My level two" from' <<<"$out" || { echo "FAIL: no load: $out"; fail=1; }

# The saved level file plays as a level.
"$bin" --headless --data-dir "$tmp/play" --level-file "$tmp/data/level1.ffr" --max-seconds 2 >/dev/null 2>&1
grep -q '"cmpLev_my_level"' "$tmp/play/analytics.jsonl" || { echo "FAIL: the level file did not play"; fail=1; }

# PLAY, the computer plays it to its end, and the editor is back with the same level.
out=$(run play_and_back.jsonl --autoplay --max-seconds 240)
grep -q '^match-result {"scene":"FightTraining".*"level":"my_level"' <<<"$out" || { echo "FAIL: no try-out: $out"; fail=1; }
[ "$(grep -c '^spinshot: editor: editing "My level"$' <<<"$out")" = 2 ] || { echo "FAIL: the editor did not come back: $out"; fail=1; }
exit $fail
