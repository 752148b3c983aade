#!/usr/bin/env bash
# Whole online matches between two real game processes through a real room service on a free
# loopback port: hosting and joining by code, both planets played by the computer, one life
# each. Both peers must report the same winner, the winner's peer 25 crystals and the other
# 1, and exit 0. The second match is served by the game itself ("This computer" from the
# settings folder's region list) instead of spinshot-server. Then a searching player finds the
# online bot's room and plays it. Last a player vanishes in the middle of a match.
# usage: online_match.sh SPINSHOT SPINSHOT_SERVER
set -euo pipefail
bin=$1
srv=$2
# shellcheck source=tests/cli/online_lib.sh
. "$(dirname "$0")/online_lib.sh"

# play NAME ARGS...: host and join with the same extra arguments, the code typed in small
# letters (the room is joined in capitals); checks the two results.
play() {
  local name=$1
  shift
  local dir=$tmp/$name
  mkdir -p "$dir/A" "$dir/B"
  [ -f "$tmp/regions.json" ] && cp "$tmp/regions.json" "$dir/A/" && cp "$tmp/regions.json" "$dir/B/"
  join_lower=1 host_then_join "$dir/a" "$dir/A" "$dir/b" "$dir/B" 150 150 \
    "--lives 1 --exit-after-match $*" "--lives 1 --exit-after-match $*"
  wait_pair "$name" 0 "$dir"/*.out "$dir"/*.err
  python3 - "$name" "$dir/a.out" "$dir/b.out" <<'PY'
import json, sys
name, fa, fb = sys.argv[1:]
res = []
for f in (fa, fb):
    lines = [l for l in open(f) if l.startswith("match-result ")]
    assert len(lines) == 1, f"{name}: {f}: expected one match-result line, got {len(lines)}"
    res.append(json.loads(lines[0].split(" ", 1)[1]))
a, b = res
for r in res:
    assert r["online"] is True and r["scene"] == "Fight", r
assert a["winner"] == b["winner"] and a["winner"] in (1, 2), (a, b)
assert {a["me"], b["me"]} == {1, 2}, (a, b)
for r in res:
    want = 25 if r["me"] == r["winner"] else 1
    assert r["crystals"] == want, f"{name}: player {r['me']} got {r['crystals']} crystals, not {want}"
    loser = [p for p in r["players"] if p["player"] != r["winner"]]
    assert loser and loser[0]["lives"] == 0, r
print(f"{name}: winner {a['winner']} on both peers after {a['seconds']} s")
PY
}

start_server port "$tmp/server.err"
play server --server "127.0.0.1:$port"

port=$(free_port)
printf '[{"alias":"local","name":"This computer","address":"127.0.0.1:%s","servedHere":true}]\n' "$port" >"$tmp/regions.json"
# Nothing else listens on this fresh port: the match proves the host served it.
play served-here

# The search finds the online bot.
start_server port "$tmp/server2.err"
mkdir -p "$tmp/bot" "$tmp/searcher"
"$bin" --online-bot --verbose --server "127.0.0.1:$port" --lives 1 --seed 5 --data-dir "$tmp/bot" >"$tmp/bot.out" \
  2>"$tmp/bot.err" &
pids+=($!)
wait_for "$tmp/bot.err" "online bot: waiting in room"
rc=0
timeout 150 "$bin" --headless --search --autoplay --lives 1 --exit-after-match --seed 6 --server "127.0.0.1:$port" \
  --data-dir "$tmp/searcher" >"$tmp/searcher.out" 2>"$tmp/searcher.err" || rc=$?
[ "$rc" = 0 ] || { echo "search: exit code $rc"; tail -n 20 "$tmp"/searcher.* "$tmp"/bot.*; exit 1; }
python3 - "$tmp/searcher.out" <<'PY'
import json, sys
lines = [l for l in open(sys.argv[1]) if l.startswith("match-result ")]
assert len(lines) == 1, f"search: expected one match-result line, got {len(lines)}"
r = json.loads(lines[0].split(" ", 1)[1])
assert r["online"] is True and r["winner"] in (1, 2), r
# The bot created the room, so it is player 1 and plays under one of its identities.
bot = [p for p in r["players"] if p["player"] == 1][0]
assert r["me"] == 2 and bot["name"], r
assert r["crystals"] == (25 if r["winner"] == 2 else 1), r
print(f"search: met the online bot \"{bot['name']}\", winner {r['winner']}")
PY

# A player who vanishes during the match (killed, so the room service drops them after its
# short timeout): the other peer ends the match without a result, awards nothing and exits 1.
start_server port "$tmp/server3.err" --timeout-ms 1500
# The joiner runs without a time-out: killing one would leave its game running.
host_then_join "$tmp/stay" "$tmp/stay" "$tmp/quit" "$tmp/quit" 60 0 \
  "--lives 9 --exit-after-match --verbose --server 127.0.0.1:$port" "--lives 9 --server 127.0.0.1:$port"
stay=$a
quit=$b
wait_for "$tmp/stay.err" '2 of 2 players in "Fight"'
sleep 2
kill -9 "$quit"
rc=0
wait "$stay" || rc=$?
[ "$rc" = 1 ] || { echo "leave: the host exited with $rc, not 1"; tail -n 20 "$tmp"/stay.*; exit 1; }
grep -q "the other player left; back to the menu" "$tmp/stay.err" ||
  { echo "leave: the host did not end the match for the player who left"; tail -n 20 "$tmp/stay.err"; exit 1; }
! grep -q "^match-result " "$tmp/stay.out" || { echo "leave: a match without an end got a result"; exit 1; }
echo "leave: the host went back to the menu without a result"
