#!/usr/bin/env bash
# More whole online matches between two real game processes through spinshot-server on a free
# loopback port, one life per planet, both planets played by the computer:
#   rematch-host-first, rematch-joiner-first: after the first match both press the rematch
#     button (--rematch), the host first or the joiner first; the second match starts only then,
#     and both matches end with one agreed winner on both peers;
#   late-load: one peer enters "Fight" seconds after the other (--slow-load), first the host,
#     then the joiner: each still makes exactly one planet and the match ends agreed;
#   net-sim: both peers play over 80 ms latency, 20 ms jitter and 2 % loss (--net-sim);
#   search-pair: two players who search at the same moment, no online bot: they meet;
#   bad-input: a code that names no room, a room service that does not answer or refuses the
#     game, a third player for a full room, the room service killed mid-match: each run ends
#     by itself with exit code 1 and the reason in its log, and no crystals are won or lost.
# usage: online_cases.sh CASE SPINSHOT SPINSHOT_SERVER
set -euo pipefail
case_name=$1
bin=$2
srv=$3
# shellcheck source=tests/cli/online_lib.sh
. "$(dirname "$0")/online_lib.sh"

start_server port "$tmp/server.err"

# agreed NAME MATCHES DIR: both peers (DIR/a.*, DIR/b.*) report MATCHES matches with the same
# winners and the crystals 25 and 1, each made one planet per match and saw the other's once.
agreed() {
  local name=$1 matches=$2 dir=$3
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

# play NAME MATCHES "HOST ARGS" "JOIN ARGS": hosts, joins by code, and checks that both peers
# report MATCHES matches with the same winners and the crystals 25 and 1 of each.
play() {
  local name=$1 matches=$2 hargs=$3 jargs=$4
  local dir=$tmp/$name
  host_then_join "$dir/a" "$dir/A" "$dir/b" "$dir/B" 200 200 \
    "--lives 1 --exit-after-match --verbose --server 127.0.0.1:$port $hargs" \
    "--lives 1 --exit-after-match --verbose --server 127.0.0.1:$port $jargs"
  wait_pair "$name" 0 "$dir"/*.out "$dir"/*.err
  agreed "$name" "$matches" "$dir"
}

# fails NAME TEXT ARGS...: a run of the game with ARGS that cannot play its match ends by
# itself within 40 s with exit code 1 (no hang, no crash), says TEXT in its log, and reports
# no result.
fails() {
  local name=$1 text=$2
  shift 2
  local rc=0
  timeout 40 "$bin" --headless --autoplay --lives 1 --exit-after-match --verbose "$@" \
    >"$tmp/$name.out" 2>"$tmp/$name.err" || rc=$?
  [ "$rc" = 1 ] || { echo "$name: exit code $rc, not 1"; tail -n 20 "$tmp/$name".*; exit 1; }
  grep -qF "$text" "$tmp/$name.err" || { echo "$name: no \"$text\" in the log"; tail -n 20 "$tmp/$name.err"; exit 1; }
  ! grep -q "^match-result " "$tmp/$name.out" || { echo "$name: a failed run reported a result"; exit 1; }
  echo "$name: exit 1 with \"$text\""
}

# start_pair DIR HOST JOINER PORT LIVES SECONDS: hosts a room in the background (DIR/A, logs
# DIR/HOST.*), joins it by code (DIR/B, DIR/JOINER.*); sets a, b and code.
start_pair() {
  local dir=$1 h=$2 j=$3 p=$4 lives=$5 secs=$6
  local args="--lives $lives --exit-after-match --verbose --server 127.0.0.1:$p"
  host_then_join "$dir/$h" "$dir/A" "$dir/$j" "$dir/B" "$secs" "$secs" "$args" "$args"
}

# The saves' bytes (crystals and all) of the data folders given.
saves() { find "$@" -type f -name 'save*' | sort | xargs -r sha256sum; }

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
  search-pair)
    # Two players start searching at the same moment, and no online bot runs: one opens a
    # search room, the other finds it, and they play.
    dir=$tmp/$case_name
    mkdir -p "$dir/A" "$dir/B"
    for p in a b; do
      timeout 120 "$bin" --headless --search --autoplay --lives 1 --exit-after-match --verbose \
        --seed "$([ $p = a ] && echo 3 || echo 4)" --server "127.0.0.1:$port" --data-dir "$dir/${p^^}" \
        >"$dir/$p.out" 2>"$dir/$p.err" &
      pids+=($!)
    done
    a=${pids[-2]} b=${pids[-1]}
    wait_pair "$case_name" 0 "$dir"/*.out "$dir"/*.err
    agreed "$case_name" 1 "$dir"
    ;;
  bad-input)
    # A code that names no room.
    mkdir -p "$tmp/none"
    fails no-room "cannot join the room" --join QQQQQ --server "127.0.0.1:$port" --data-dir "$tmp/none"
    # A room service that does not answer: nobody listens on this port.
    mkdir -p "$tmp/mute"
    fails no-answer "cannot reach the room service" --host --server "127.0.0.1:$(free_port)" --data-dir "$tmp/mute"
    grep -q "no answer from 127.0.0.1" "$tmp/no-answer.err" || { echo "no-answer: the reason is not shown"; exit 1; }
    # A room service that refuses this game (it serves another application): the reason shows.
    start_server port3 "$tmp/server3.err" --app-id other
    mkdir -p "$tmp/refused"
    fails refused "refused by the server: this server does not serve" --host --server "127.0.0.1:$port3" \
      --data-dir "$tmp/refused"
    # A third player for a room whose two players are already playing; the two still finish
    # their match, agreed.
    dir=$tmp/full
    mkdir -p "$dir/A" "$dir/B" "$dir/C"
    start_pair "$dir" a b "$port" 1 120
    wait_for "$dir/a.err" '2 of 2 players in "Fight"'
    fails third "cannot join the room" --join "$code" --server "127.0.0.1:$port" --data-dir "$dir/C"
    wait_pair full 0 "$dir"/*.out "$dir"/*.err
    agreed full 1 "$dir"
    # The room service killed in the middle of a match: both peers end it without a result
    # and keep the crystals the first match gave them.
    before=$(saves "$dir/A" "$dir/B")
    [ -n "$before" ] || { echo "killed: no saves after the first match"; ls -R "$dir"; exit 1; }
    start_server port2 "$tmp/server2.err"
    server2=$server_pid
    start_pair "$dir" ka kb "$port2" 9 60
    wait_for "$dir/ka.err" '2 of 2 players in "Fight"'
    sleep 1
    kill -9 "$server2"
    wait "$server2" 2>/dev/null || true
    wait_pair killed 1 "$dir"/k*
    for p in ka kb; do
      grep -q "the connection was lost; back to the menu" "$dir/$p.err" || { echo "killed: $p did not end the match"; tail -n 20 "$dir/$p.err"; exit 1; }
      ! grep -q "^match-result " "$dir/$p.out" || { echo "killed: $p reported a result"; exit 1; }
    done
    [ "$(saves "$dir/A" "$dir/B")" = "$before" ] || { echo "killed: the saves changed"; exit 1; }
    echo "killed: both peers back in the menu without a result, saves unchanged"
    ;;
  *)
    echo "unknown case $case_name"
    exit 2
    ;;
esac
