#!/usr/bin/env bash
# A new player goes through the menu by touch, as scripted taps and drags: vs computer with a
# chosen opponent planet, then a two-player match with both ready buttons; each match is played
# to its end by the computer (--autoplay) and the menu comes back on the result screen with the
# winner's skin and the crystals. Then the same way to a match against the computer by keys only.
# usage: menu_path.sh SPINSHOT SCRIPTS_DIR
set -euo pipefail
bin=$1
scripts=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "menu path: $1"; echo "$out"; exit 1; }
run() {  # input script
  "$bin" --headless --autoplay --verbose --exit-after-match --max-seconds 3000 --seed 3 --data-dir "$tmp/data" \
    --input "$scripts/$1" 2>&1
}
# skin sprite of the winner: player 1 plays the stored skin (1 on a first run), player 2 skin 2
winner_skin() { case "$1" in 1) echo planet_terra ;; 2) echo planet_mars ;; esac; }

out=$(run vs_computer_pick.jsonl)
grep -q '^spinshot: menu: screen AI2$' <<<"$out" || fail "the computer screen never opened"
grep -q '^match-result {"scene":"Fight2AI"' <<<"$out" || fail "no match against the computer"
python3 - "$tmp/data/settings.json" <<'PY' || { echo "menu path: the opponent choice was not stored"; cat "$tmp/data/settings.json"; exit 1; }
import json, sys
ints = json.load(open(sys.argv[1]))["ints"]
sys.exit(0 if ints.get("PlanetId2") == 3 and ints.get("PlanetsUnlocked1") == 3 else 1)
PY
w=$(sed -n 's/^match-result .*"winner":\([0-9]\).*/\1/p' <<<"$out")
# Beating the computer's planet 3 earns its prize (15), losing earns one crystal.
case "$w" in 1) earned=15 ;; *) earned=1 ;; esac
grep -q "^spinshot: menu: result screen: winner skin \"$(winner_skin "$w")\", crystals earned $earned, crystals $earned$" <<<"$out" \
  || fail "wrong result screen after the match against the computer (winner $w)"
case "$w" in 1) verdict="YOU WIN" ;; *) verdict="YOU LOSE" ;; esac
grep -q "^spinshot: menu: result: $verdict$" <<<"$out" || fail "the result does not say \"$verdict\" (winner $w)"
grep -q '^spinshot: menu: screen Result$' <<<"$out" || fail "the result screen did not open"

out=$(run two_players.jsonl)
grep -q '^spinshot: menu: screen Split2$' <<<"$out" || fail "the two-player screen never opened"
grep -q '^match-result {"scene":"Fight2Local"' <<<"$out" || fail "both ready buttons did not start the match"
w=$(sed -n 's/^match-result .*"winner":\([0-9]\).*/\1/p' <<<"$out")
grep -q "^spinshot: menu: result screen: winner skin \"$(winner_skin "$w")\", crystals earned 1, crystals $((earned + 1))$" <<<"$out" \
  || fail "wrong result screen after the two-player match (winner $w)"
case "$w" in 1) seat="bottom seat" ;; *) seat="top seat" ;; esac
grep -q "^spinshot: menu: result: PLAYER $w WINS / .*$seat$" <<<"$out" || fail "the result names no winner's seat (winner $w)"
grep -q '^spinshot: menu: screen Result$' <<<"$out" || fail "the result screen did not open"
out=$(run keys_vs_computer.jsonl)
grep -c '^spinshot: menu: screen AI2$' <<<"$out" | grep -qx 2 || fail "by keys: the computer screen did not open twice (Escape went back)"
grep -q '^spinshot: menu: screen SplitModes$' <<<"$out" && fail "by keys: Down and Up opened a screen"
grep -q '^match-result {"scene":"Fight2AI"' <<<"$out" || fail "by keys: no match against the computer"
echo "menu path: ok"
