#!/usr/bin/env bash
# More whole online matches between two real game processes through spinshot-server on a free
# loopback port, one life per planet, both planets played by the computer:
#   rematch-host-first, rematch-joiner-first: after the first match both press the rematch
#     button (--rematch), the host first or the joiner first; the second match starts only then,
#     and both matches end with one agreed winner on both peers;
#   late-load: one peer enters "Fight" seconds after the other (--slow-load), first the host,
#     then the joiner: each still makes exactly one planet and the match ends agreed;
#   net-sim: both peers play over 80 ms latency, 20 ms jitter and 2 % loss (--net-sim).
# usage: online_cases.sh CASE SPINSHOT SPINSHOT_SERVER
set -euo pipefail
case_name=$1
bin=$2
srv=$3
# shellcheck source=tests/cli/online_lib.sh
. "$(dirname "$0")/online_lib.sh"

port=$(free_port)
"$srv" --port "$port" --log-level warn 2>"$tmp/server.err" &
pids+=($!)
sleep 0.3

# play NAME MATCHES "HOST ARGS" "JOIN ARGS": hosts, joins by code, and checks that both peers
# report MATCHES matches with the same winners and the crystals 25 and 1 of each.
play() {
  local name=$1 matches=$2 hargs=$3 jargs=$4
  local dir=$tmp/$name
  mkdir -p "$dir/A" "$dir/B"
  # shellcheck disable=SC2086
  timeout 200 "$bin" --headless --host --autoplay --lives 1 --exit-after-match --verbose --seed 3 \
    --server "127.0.0.1:$port" --data-dir "$dir/A" $hargs >"$dir/a.out" 2>"$dir/a.err" &
  local a=$!
  pids+=("$a")
  local code=""
  for _ in $(seq 1 100); do
    code=$(awk '/^room-code /{print $2; exit}' "$dir/a.out")
    [ -n "$code" ] && break
    sleep 0.1
  done
  [ -n "$code" ] || { echo "$name: the host printed no room code"; tail "$dir/a.out" "$dir/a.err"; exit 1; }
  # shellcheck disable=SC2086
  timeout 200 "$bin" --headless --join "$code" --autoplay --lives 1 --exit-after-match --verbose --seed 4 \
    --server "127.0.0.1:$port" --data-dir "$dir/B" $jargs >"$dir/b.out" 2>"$dir/b.err" &
  local b=$!
  pids+=("$b")
  local ra=0 rb=0
  wait "$a" || ra=$?
  wait "$b" || rb=$?
  [ "$ra" = 0 ] && [ "$rb" = 0 ] || {
    echo "$name: exit codes $ra and $rb"
    tail -n 25 "$dir"/*.out "$dir"/*.err
    exit 1
  }
  python3 - "$name" "$matches" "$dir" <<'PY'
import json, sys
name, matches, d = sys.argv[1], int(sys.argv[2]), sys.argv[3]
res = []
for peer in ("a", "b"):
    lines = [l for l in open(f"{d}/{peer}.out") if l.startswith("match-result ")]
    assert len(lines) == matches, f"{name}: peer {peer} reported {len(lines)} matches, not {matches}"
    res.append([json.loads(l.split(" ", 1)[1]) for l in lines])
for i, (a, b) in enumerate(zip(*res)):
    assert a["online"] and b["online"], (a, b)
    assert a["winner"] == b["winner"] and a["winner"] in (1, 2), f"{name}: match {i + 1}: {a} vs {b}"
    assert {a["me"], b["me"]} == {1, 2}, (a, b)
    for r in (a, b):
        assert sorted(p["player"] for p in r["players"]) == [1, 2], f"{name}: planets {r['players']}"
        want = 25 if r["me"] == r["winner"] else 1
        assert r["crystals"] == want, f"{name}: match {i + 1}: player {r['me']} got {r['crystals']}, not {want}"
    print(f"{name}: match {i + 1}: winner {a['winner']} on both peers after {a['seconds']} s")
# Each peer made one planet per match, and each saw the other's arrive once.
for peer in ("a", "b"):
    err = open(f"{d}/{peer}.err").read()
    assert err.count('2 of 2 players in "Fight"') == matches, f"{name}: peer {peer}: {err[-2000:]}"
    assert "has no place" not in err and "already announced" not in err, f"{name}: peer {peer}: {err[-2000:]}"
PY
}

case $case_name in
  rematch-host-first)
    play "$case_name" 2 "--rematch 0.2" "--rematch 2.5"
    grep -q "rematch pressed" "$tmp/$case_name/a.err" && grep -q "rematch pressed" "$tmp/$case_name/b.err"
    ;;
  rematch-joiner-first)
    play "$case_name" 2 "--rematch 2.5" "--rematch 0.2"
    ;;
  late-load)
    play late-host 1 "--slow-load 2.5" ""
    grep -q 'loading "Fight" 2.5' "$tmp/late-host/a.err" || { echo "late-load: the host did not load late"; exit 1; }
    play late-joiner 1 "" "--slow-load 2.5"
    ;;
  net-sim)
    play "$case_name" 1 "--net-sim 80,20,0.02" "--net-sim 80,20,0.02"
    grep -q "simulating 80,20,0.02" "$tmp/$case_name/a.err" || { echo "net-sim: no simulation"; exit 1; }
    ;;
  *)
    echo "unknown case $case_name"
    exit 2
    ;;
esac
