#!/usr/bin/env bash
# The room service under floods, each beside a real match. Two hosts of the test's own, network
# namespaces joined by a veth pair in 198.18.0.0/15 (removed at the end): the node with
# spinshot-server and two real game processes that host and join by code, and a flood host with
# several addresses running room_flood. Under each flood the match must play to one agreed
# result, the node must answer its health check, its peak memory must stay under its budget
# and its log must stay short.
#   idle       4,000 connections from one address that say Hello and idle
#   half-open  4,000 connection requests a second from one address, never completed
#   rooms      connect, create 4 rooms with a 300 s life, leave, again, on a node of 300 rooms
#   buffered   100 clients from four addresses, each buffering 1,024 calls of 3.9 KB
# usage: floods.sh SPINSHOT SPINSHOT_SERVER ROOM_FLOOD
set -euo pipefail
game=$1
srv=$2
flood=$3
if [ "$(id -u)" != 0 ] || ! command -v ip >/dev/null; then
  echo "skipped: the test's hosts are network namespaces, which need root and iproute2"
  exit 77
fi
# shellcheck source=tests/cli/online_lib.sh
. "$(dirname "$0")/online_lib.sh"

node=spnode$$
fl=spflood$$
net=198.18.$(($$ % 200 + 20))
hosts_down() {
  cleanup
  ip netns del "$node" 2>/dev/null || true
  ip netns del "$fl" 2>/dev/null || true
}
trap hosts_down EXIT
ip netns add "$node"
ip netns add "$fl"
ip link add "v$$n" netns "$node" type veth peer name "v$$f" netns "$fl"
ip -n "$node" addr add "$net.1/24" dev "v$$n"
from=""
for k in 2 3 4 5; do
  ip -n "$fl" addr add "$net.$k/24" dev "v$$f"
  from=$from${from:+,}$net.$k
done
for ns in "$node" "$fl"; do
  ip -n "$ns" link set lo up
done
ip -n "$node" link set "v$$n" up
ip -n "$fl" link set "v$$f" up
# The game runs on the node's host.
printf '#!/bin/sh\nexec ip netns exec %s %s "$@"\n' "$node" "$game" >"$tmp/game"
chmod +x "$tmp/game"
bin=$tmp/game

# flood_case NAME "SERVER OPTIONS" MODE "FLOOD OPTIONS" MAX_PEAK_MB
flood_case() {
  local name=$1 opts=$2 mode=$3 fopts=$4 maxmb=$5 dir=$tmp/$1 port=7350
  mkdir -p "$dir/A" "$dir/B"
  # shellcheck disable=SC2086
  ip netns exec "$node" "$srv" --bind "$net.1" --port $port --log-level info $opts 2>"$dir/server.err" &
  local spid=$!
  pids+=("$spid")
  sleep 0.3
  # shellcheck disable=SC2086
  ip netns exec "$fl" "$flood" "$mode" "$net.1" $port 120 $fopts >"$dir/flood.out" 2>&1 &
  local fpid=$!
  pids+=("$fpid")
  sleep 2
  join_lower="" host_then_join "$dir/a" "$dir/A" "$dir/b" "$dir/B" 150 150 \
    "--lives 1 --exit-after-match --server $net.1:$port" "--lives 1 --exit-after-match --server $net.1:$port"
  local check=0
  ip netns exec "$node" "$srv" --check "$net.1:$port" >"$dir/check.out" 2>&1 || check=$?
  wait_pair "$name" 0 "$dir"/*.out "$dir"/*.err
  kill -TERM "$fpid"
  wait "$fpid" || true
  local peak
  peak=$(awk '/^VmHWM:/{print int($2 / 1024)}' "/proc/$spid/status")
  kill -TERM "$spid"
  wait "$spid" || true
  python3 - "$name" "$dir" "$check" "$peak" "$maxmb" <<'PY'
import json, sys
name, d, check, peak, maxmb = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
res = []
for f in ("a.out", "b.out"):
    lines = [l for l in open(f"{d}/{f}") if l.startswith("match-result ")]
    assert len(lines) == 1, f"{name}: {f}: expected one match-result line, got {len(lines)}"
    res.append(json.loads(lines[0].split(" ", 1)[1]))
a, b = res
assert a["winner"] == b["winner"] and a["winner"] in (1, 2), (name, a, b)
for r in res:
    assert r["crystals"] == (25 if r["me"] == r["winner"] else 1), (name, r)
assert check == 0, f"{name}: the health check failed during the flood: {open(d + '/check.out').read()}"
flood = open(f"{d}/flood.out").read().split()
assert flood[:2] == ["flood", name], (name, flood)
seen = dict(kv.split("=") for kv in flood[2:])
log = open(f"{d}/server.err").read().splitlines()
refusals = [l for l in log if "dropped" in l or "not answered" in l or "refusals" in l]
print(f"{name}: winner {a['winner']} on both peers after {a['seconds']} s; peak {peak} MB; "
      f"{len(refusals)} refusal lines; flood saw {seen}")
assert peak <= maxmb, f"{name}: the node grew to {peak} MB, over {maxmb} MB"
assert len(refusals) <= 60, f"{name}: {len(refusals)} refusal lines in the node's log"
n = lambda k: int(seen.get(k, 0))
if name == "idle":
    assert n("welcomed") <= 64, seen
    assert n("refused-too-many-from-your-address") >= 1, seen
if name == "rooms":
    assert 0 < n("rooms") <= 64, seen
    assert n("room-refused-too-many-from-your-address") >= 1, seen
if name == "buffered":
    assert n("calls-not-kept") >= 1 or n("refused-too-many-from-your-address") >= 1, seen
PY
}

# FLOOD_CASES picks some of them (to see one fail against another build of the server, say).
for c in ${FLOOD_CASES:-idle half-open rooms buffered}; do
  case $c in
    idle) flood_case idle "" idle "--from ${from%%,*} --count 4000" 64 ;;
    half-open) flood_case half-open "" half-open "--from ${from%%,*} --count 4000" 64 ;;
    rooms) flood_case rooms "--max-rooms 300" rooms "--from ${from%%,*}" 64 ;;
    buffered) flood_case buffered "--max-kept 25165824" buffered "--from $from --count 25" 96 ;;
  esac
done
