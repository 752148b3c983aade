#!/usr/bin/env bash
# A region on hosts of its own: network namespaces joined by one bridge (itself in a namespace
# of its own), addressed in 198.18.0.0/15, that reach nothing else. Three room-service nodes,
# a Redis primary and replica with three Sentinels, and player hosts that run the real game
# headless (hosting, joining, searching) and online bots. Faults are laid on one at a time:
# partitions (nftables), delay and jitter (vde_switch + wirefilter), a node killed and
# restarted, the Redis primary killed (Sentinel fails over), Redis restarted empty; --mixed
# lays several at once. After each, the harness measures how long until every node lists every live room and creates
# rooms again; at the end check.py reads the nodes' logs and the peers' results.
#
# usage: region.sh [--short|--long|--mixed|--load] [--keep DIR] BUILD_DIR
#   --short  one partition, one node kill, one failover (a few minutes; the CI form)
#   --long   every fault, more players, delay on the player hosts (the figures)
#   --mixed  faults laid on together: a failover while a node is cut off from its players,
#            a node killed while two nodes are split, Redis restarted empty while a node is
#            cut off from it, a node cut off from Redis while its players are delayed, and
#            a node cut off from Redis for longer than a name's claim lives (30 s)
#   --load   no faults: room_load plays 1,000 rooms on each node from three player hosts, then
#            again with 40 ms +- 10 ms on those hosts (the benchmark's figures)
# Exit codes: 0 everything held, 1 an invariant broke or a step failed, 77 skipped (not root,
# no namespaces, a tool missing), 2 refused (198.18.0.0/15 is routed on this machine).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mode=short keep=""
while [ $# -gt 1 ]; do
  case $1 in
    --short) mode=short ;;
    --long) mode=long ;;
    --mixed) mode=mixed ;;
    --load) mode=load ;;
    --keep) keep=$2; shift ;;
    *) echo "region: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
build=${1:?usage: region.sh [--short|--long|--mixed|--load] [--keep DIR] BUILD_DIR}
build=$(cd "$build" && pwd)
game=$build/spinshot server=$build/spinshot-server probe=$build/region_probe

skip() { echo "region: skipped: $*"; exit 77; }
[ "$(id -u)" = 0 ] || skip "needs root for network namespaces"
for t in ip nft redis-server redis-sentinel redis-cli timeout python3; do
  command -v "$t" >/dev/null || skip "$t is not installed (scripts/setup.sh installs it)"
done
if [ "$mode" != short ]; then
  for t in vde_switch wirefilter; do command -v "$t" >/dev/null || skip "$t is not installed"; done
fi
for f in "$game" "$server" "$probe"; do [ -x "$f" ] || { echo "region: $f is not built" >&2; exit 1; }; done

# The range must be ours alone: no route of this machine may lead into it.
if ip -4 route show table all | awk '{print $1}' | grep -Eq '^198\.1[89]\.'; then
  echo "region: refused: 198.18.0.0/15 is routed on this machine:" >&2
  ip -4 route show table all | grep -E '^198\.1[89]\.' >&2
  exit 2
fi

# What a run that was killed outright (SIGKILL: no trap runs) left behind: namespaces named
# after a process that is gone, and what still runs in them.
for ns in $(ip netns list 2>/dev/null | awk '{print $1}' | grep -E '^ssr[0-9]+-' || true); do
  owner=${ns#ssr}
  owner=${owner%%-*}
  [ -d "/proc/$owner" ] && continue
  for pid in $(ip netns pids "$ns" 2>/dev/null); do kill -9 "$pid" 2>/dev/null; done
  ip netns del "$ns" 2>/dev/null && echo "region: removed $ns, left by a run that was killed"
done

tag=ssr$$
run=$(mktemp -d /tmp/spinshot-region.XXXXXX)
mkdir -p "$run/nodes" "$run/peers" "$run/redis" "$run/probe" "$run/vde"
namespaces=()
watchdog=""
cleanup() {
  local rc=$?
  trap - EXIT INT TERM
  [ -n "$watchdog" ] && kill "$watchdog" 2>/dev/null
  # Everything the harness started runs inside its namespaces: end it there, then the
  # namespaces go (and with them their links and the bridge).
  for ns in "${namespaces[@]}"; do
    for pid in $(ip netns pids "$ns" 2>/dev/null); do kill -9 "$pid" 2>/dev/null; done
  done
  sleep 0.2
  for ns in "${namespaces[@]}"; do ip netns del "$ns" 2>/dev/null; done
  if [ -n "$keep" ]; then
    mkdir -p "$keep" && cp -r "$run"/. "$keep"/ && echo "region: run kept in $keep"
  fi
  rm -rf "$run"
  exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
# The whole run is bounded, whatever hangs.
limit=$([ "$mode" = short ] && echo 420 || echo 1500)
(
  trap 'kill "$s" 2>/dev/null; exit 0' TERM
  sleep "$limit" &
  s=$!
  wait "$s"
  echo "region: over $limit s; stopping" >&2
  kill -TERM $$
) </dev/null >/dev/null 2>&1 &
watchdog=$!

now() { date +%s.%N | cut -c1-14; }
note() { echo "$(now) $*" >>"$run/events.log"; }
say() { echo "region: $*"; }

# --- hosts ---
sw=$tag-sw
ip netns add "$sw" || skip "cannot make network namespaces here"
namespaces+=("$sw")
ip -n "$sw" link add br0 type bridge || skip "cannot make a bridge here"
ip -n "$sw" link set br0 up
{ ip netns exec "$sw" nft add table inet probe && ip netns exec "$sw" nft delete table inet probe; } 2>/dev/null ||
  skip "nftables does not work here (the partitions need it)"
declare -A addr
# host NAME ADDRESS: a namespace on the bridge with that address and no other route.
host() {
  local name=$1 ip=$2 ns=$tag-$1
  ip netns add "$ns" && namespaces+=("$ns")
  ip link add "v-$name" netns "$sw" type veth peer name eth0 netns "$ns"
  ip -n "$sw" link set "v-$name" master br0 up
  ip -n "$ns" link set lo up
  ip -n "$ns" addr add "$ip/15" dev eth0
  ip -n "$ns" link set eth0 up
  addr[$name]=$ip
}
in_host() { local h=$1; shift; ip netns exec "$tag-$h" "$@"; }

nodes=(n1 n2 n3)
host n1 198.18.0.1; host n2 198.18.0.2; host n3 198.18.0.3
host r1 198.18.0.11; host r2 198.18.0.12
host s1 198.18.0.21; host s2 198.18.0.22; host s3 198.18.0.23
host probe 198.18.2.1
players=(p1 p2 p3 p4)
[ "$mode" = long ] || [ "$mode" = mixed ] && players+=(p5 p6 p7 p8)
for k in "${!players[@]}"; do host "${players[$k]}" "198.18.1.$((k + 1))"; done
# Each host reaches the range over its link and nothing else.
for ns in "${namespaces[@]}"; do
  [ "$ns" = "$sw" ] && continue
  routes=$(ip -n "$ns" -4 route show | grep -v '^198\.18\.0\.0/15 dev eth0 ' || true)
  [ -z "$routes" ] || { echo "region: $ns has other routes: $routes" >&2; exit 1; }
done

# --- Redis and Sentinels ---
redis_start() {  # redis_start HOST [ARGS...]: a Redis that keeps nothing on disk
  local h=$1; shift
  mkdir -p "$run/redis/$h"
  in_host "$h" setsid redis-server --port 6379 --bind "${addr[$h]}" --save "" --appendonly no \
    --protected-mode no --dir "$run/redis/$h" "$@" >>"$run/redis/$h.log" 2>&1 </dev/null &
  disown
}
redis_wait() {  # redis_wait HOST: until it answers (10 s at most)
  for _ in $(seq 1 100); do
    in_host probe redis-cli -h "${addr[$1]}" -p "${2:-6379}" PING 2>/dev/null | grep -q PONG && return 0
    sleep 0.1
  done
  echo "region: Redis on $1 does not answer" >&2
  return 1
}
rcli() { in_host probe timeout 3 redis-cli -h "$@"; }
redis_start r1
redis_wait r1 || exit 1
redis_start r2 --replicaof "${addr[r1]}" 6379
redis_wait r2 || exit 1
for s in s1 s2 s3; do
  cat >"$run/redis/$s.conf" <<EOF
port 26379
bind ${addr[$s]}
protected-mode no
dir $run/redis
sentinel monitor region ${addr[r1]} 6379 2
sentinel down-after-milliseconds region 2000
sentinel failover-timeout region 10000
sentinel parallel-syncs region 1
EOF
  in_host "$s" setsid redis-sentinel "$run/redis/$s.conf" >>"$run/redis/$s.log" 2>&1 </dev/null &
  disown
done
for s in s1 s2 s3; do redis_wait "$s" 26379 || exit 1; done
sentinels="${addr[s1]}:26379,${addr[s2]}:26379,${addr[s3]}:26379"
primary() { rcli "${addr[s1]}" -p 26379 SENTINEL get-master-addr-by-name region | head -1; }

# --- nodes ---
declare -A node_runs
node_start() {
  local n=$1 k=$(( ${node_runs[$1]:-0} + 1 ))
  node_runs[$n]=$k
  in_host "$n" setsid "$server" --bind "${addr[$n]}" --port 7350 --node "$n" --advertise "${addr[$n]}:7350" \
    --redis-sentinel "$sentinels" --redis-master region --region region --log-level info --timeout-ms 4000 \
    >"$run/nodes/$n.$k.log" 2>&1 </dev/null &
  disown
  note start "$n"
}
node_wait() {
  for _ in $(seq 1 100); do
    in_host probe "$server" --check "${addr[$1]}:7350" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "region: node $1 does not answer" >&2
  tail -5 "$run/nodes/$1".*.log >&2
  return 1
}
node_kill() {
  local pid
  pid=$(ip netns pids "$tag-$1" | head -1)
  note kill "$1"
  kill -9 "$pid"
}
all_nodes=$(printf '%s:7350,' "${addr[n1]}" "${addr[n2]}" "${addr[n3]}")
all_nodes=${all_nodes%,}
for n in "${nodes[@]}"; do node_start "$n"; done
for n in "${nodes[@]}"; do node_wait "$n" || exit 1; done
say "3 nodes, Redis primary ${addr[r1]} with a replica, 3 Sentinels; ${#players[@]} player hosts ($mode form)"


# --- players ---
seed=100
# peer HOST NAME ROLE SECS ARGS...: a headless game on HOST, bounded by SECS.
peer() {
  local h=$1 name=$2 role=$3 secs=$4
  shift 4
  mkdir -p "$run/peers/$name.data"
  echo "$role" >"$run/peers/$name.role"
  seed=$((seed + 1))
  (
    in_host "$h" env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout -k 3 "$secs" "$game" --headless \
      --verbose --lives "${lives:-1}" --seed "$seed" --data-dir "$run/peers/$name.data" "$@" \
      >"$run/peers/$name.out" 2>"$run/peers/$name.err" </dev/null
    echo $? >"$run/peers/$name.rc"
  ) &
}
# pair NAME HOST_ON JOIN_ON: a host on one node and a player who joins its code through
# another (redirected there); $lives lives each (1), each peer bounded by $bound s (120).
pair() {
  local name=$1 hn=$2 jn=$3 code=""
  peer "${players[0]}" "$name-host" host "${bound:-120}" --host --autoplay --exit-after-match --server "${addr[$hn]}:7350"
  for _ in $(seq 1 150); do
    code=$(awk '/^room-code /{print $2; exit}' "$run/peers/$name-host.out" 2>/dev/null)
    [ -n "$code" ] && break
    sleep 0.1
  done
  if [ -z "$code" ]; then
    say "$name: the host printed no room code"
    return 1
  fi
  peer "${players[1]}" "$name-join" join "${bound:-120}" --join "$code" --autoplay --exit-after-match --server "${addr[$jn]}:7350"
}
searchers() {  # searchers NAME N: N players searching, each through a node of its own
  local k
  for k in $(seq 1 "$2"); do
    local n=${nodes[$(( (k - 1) % 3 ))]} h=${players[$(( 2 + (k - 1) % (${#players[@]} - 2) ))]}
    peer "$h" "$1-s$k" search 150 --search --autoplay --exit-after-match --server "${addr[$n]}:7350"
  done
}
# An online bot for the searches to find, through the node that no fault kills.
bot() { peer "${players[-1]}" "bot" bot "$limit" --online-bot --server "${addr[n3]}:7350"; }
match_started() {  # match_started PEER [SECS]
  for _ in $(seq 1 $(( ${2:-60} * 10 ))); do
    grep -q '2 of 2 players in "Fight"' "$run/peers/$1.err" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# --- faults ---
# partition HOST ADDRESS...: HOST sends nothing to and takes nothing from those addresses.
partition() {
  local h=$1; shift
  local set
  set=$(IFS=,; echo "$*")
  in_host "$h" nft -f - <<EOF
table inet fault {
  chain in { type filter hook input priority 0; policy accept; ip saddr { $set } drop; }
  chain out { type filter hook output priority 0; policy accept; ip daddr { $set } drop; }
}
EOF
  note partition "$h" "$@"
}
heal() { in_host "$1" nft delete table inet fault; note heal "$1"; }
# delay HOST MS JITTER: both directions of HOST's link pass a wirefilter.
delay() {
  local h=$1 ms=$2 jitter=$3 d=$run/vde/$1
  mkdir -p "$d"
  ip -n "$sw" link add "b-$h" type bridge
  ip -n "$sw" tuntap add "ta-$h" mode tap
  ip -n "$sw" tuntap add "tb-$h" mode tap
  ip -n "$sw" link set "v-$h" master "b-$h"
  ip -n "$sw" link set "ta-$h" master "b-$h"
  ip -n "$sw" link set "tb-$h" master br0
  for l in "b-$h" "ta-$h" "tb-$h"; do ip -n "$sw" link set "$l" up; done
  ip netns exec "$sw" vde_switch --daemon --hub --tap "ta-$h" --sock "$d/sw" </dev/null >"$d/switch.log" 2>&1
  ip netns exec "$sw" setsid -f sh -c "sleep infinity | wirefilter -v $d/sw:tap://tb-$h -d $ms+$jitter" \
    </dev/null >"$d/wirefilter.log" 2>&1
  note delay "$h" "$ms" "$jitter"
}
# rtt HOST: the median of ten TCP connects from HOST to the Redis primary, in ms.
rtt() {
  in_host "$1" python3 - "$(primary)" <<'EOF'
import socket, statistics, sys, time
times = []
for _ in range(10):
    s = socket.socket()
    s.settimeout(2)
    t = time.monotonic()
    try:
        s.connect((sys.argv[1], 6379))
        times.append((time.monotonic() - t) * 1000)
    except OSError:
        pass
    s.close()
print(round(statistics.median(times), 1) if times else "none")
EOF
}

# claims FILE: every room name claimed in the primary, as "NAME NODE" lines.
claims() {
  local p
  p=$(primary)
  [ -n "$p" ] || return 0
  rcli "$p" -p 6379 EVAL "local out = {} for _, k in ipairs(redis.call('KEYS', ARGV[1])) do
    local v = redis.call('GET', k) if v then table.insert(out, string.sub(k, string.len(ARGV[1])) .. ' ' ..
    string.match(v, '^[^\n]*')) end end return out" 0 'spinshot:region:room:*' >"$1" 2>/dev/null || true
}
# recovered WHAT [NODE...]: waits (30 s at most, or $most) until every node lists what the
# logs say is live and each NODE creates a room again; notes the time since the fault healed.
recovered() {
  local what=$1 since limit=${most:-30}
  shift
  since=$(now)
  local k=0
  while :; do
    k=$((k + 1))
    local lists=$run/probe/$what.$k.json ok=1
    in_host probe "$probe" lists "$all_nodes" 700 >"$lists" 2>/dev/null || ok=0
    claims "$lists.claims"
    if [ $ok = 1 ] && python3 "$here/check.py" consistent "$run" "$lists" >"$run/probe/$what.$k.txt"; then
      for n in "$@"; do
        in_host probe "$probe" create "${addr[$n]}:7350" "PROBE-$what-$k-$n" 2000 >>"$run/probe/$what.$k.txt" || ok=0
      done
      if [ $ok = 1 ]; then
        local took
        took=$(python3 -c "print(round($(now) - $since, 1))")
        note recovered "$what" "$took"
        say "$what: recovered after $took s"
        return 0
      fi
    fi
    if python3 -c "import sys; sys.exit(0 if $(now) - $since > $limit else 1)"; then
      note unrecovered "$what" "$limit"
      say "$what: not recovered within $limit s:"
      cat "$run/probe/$what.$k.txt"
      return 1
    fi
    sleep 0.3
  done
}
# refused_create NODE NAME: a create on NODE must be refused because the directory is away.
refused_create() {
  local said
  said=$(in_host probe "$probe" create "${addr[$1]}:7350" "$2" 3000)
  case $said in
    *"does not answer"*) say "$1 refuses creates while cut off: $said" ;;
    *) say "FAULT: a create on $1 while cut off from Redis answered: $said"; note fault refused_create "$1"; return 1 ;;
  esac
}

# --- the load form: no faults, room_load from three player hosts against the three nodes ---
if [ "$mode" = load ]; then
  loadtool=$build/room_load
  [ -x "$loadtool" ] || { echo "region: $loadtool is not built (SPINSHOT_BENCH=ON)" >&2; exit 1; }
  load() {  # load LABEL ROOMS (on each node)
    local k pids=()
    for k in 1 2 3; do
      in_host "p$k" "$loadtool" --at "${addr[n$k]}:7350" --server-pid "$(ip netns pids "$tag-n$k" | head -1)" \
        --rooms "$2" --seconds 10 --threads 4 --names "N$k-$1-" >"$run/load-$1-n$k.txt" 2>&1 &
      pids+=($!)
    done
    for k in "${pids[@]}"; do wait "$k" || failed=1; done
    for k in 1 2 3; do say "$1, n$k:"; cat "$run/load-$1-n$k.txt"; done
  }
  failed=0
  load direct 1000
  for h in p1 p2 p3; do delay "$h" 40 10; done
  say "round trip from p1 to the Redis primary through the delay: $(rtt p1) ms"
  # One wirefilter carries a host's whole link: 40,000 packets a second are more than it
  # passes on time, so the delayed run is also made with fewer rooms.
  load delayed 1000
  load delayed-light 100
  exit $failed
fi

failed=0
step() { "$@" || failed=1; }

bot
if [ "$mode" = mixed ]; then
  # M1. The Redis primary killed while a node is cut off from its players: the node follows
  # the failover it can still see, and its players come back to it once healed.
  pair m1 n2 n2 || failed=1
  match_started m1-host 60 || { say "m1: the match never started"; failed=1; }
  partition n2 $(for k in "${!players[@]}"; do printf '198.18.1.%s ' $((k + 1)); done)
  was=$(primary)
  pid=$(ip netns pids "$tag-r1" | head -1)
  note kill r1
  kill -9 "$pid"
  sleep 6
  heal n2
  most=60 step recovered failover-and-players n1 n2 n3
  say "primary was $was, now $(primary)"
  # M2. A node killed while two other nodes are split from each other, with a match
  # redirected to the node that dies.
  partition n1 "${addr[n3]}"
  pair m2 n2 n1 || failed=1
  match_started m2-host 60 || { say "m2: the match never started"; failed=1; }
  sleep 2
  node_kill n2
  sleep 2
  node_start n2
  node_wait n2 || failed=1
  heal n1
  step recovered kill-and-split n1 n2 n3
  # M3. Redis restarted empty while a node is cut off from it: the node puts its rooms back
  # when it reaches Redis again.
  pair m3 n3 n3 || failed=1
  match_started m3-host 60 || { say "m3: the match never started"; failed=1; }
  partition n3 "${addr[r1]}" "${addr[r2]}"
  p=$(primary)
  h=$([ "$p" = "${addr[r2]}" ] && echo r2 || echo r1)
  pid=$(ip netns pids "$tag-$h" | head -1)
  note kill "$h"
  kill -9 "$pid"
  sleep 0.3
  redis_start "$h"
  redis_wait "$h" || failed=1
  note restart-empty "$h"
  sleep 4
  heal n3
  most=60 step recovered empty-and-cut n1 n2 n3
  # M4. Delay and jitter on every player host while a node is cut off from Redis.
  before=$(rtt "${players[0]}")
  for h in "${players[@]}"; do delay "$h" 40 10; done
  after=$(rtt "${players[0]}")
  note rtt "${players[0]}" "$before" "$after"
  pair m4 n1 n1 || failed=1
  match_started m4-host 60 || { say "m4: the match never started"; failed=1; }
  searchers m4 2
  partition n1 "${addr[r1]}" "${addr[r2]}"
  sleep 3
  step refused_create n1 CUTOFF-SLOW
  sleep 4
  heal n1
  step recovered delay-and-cut n1 n2 n3
  # M5. A node cut off from Redis for longer than a claim lives: its rooms leave the region
  # before their names can expire, and another node takes one of the names meanwhile. Healed,
  # the room whose name was taken ends (its waiting host is told); the other comes back.
  # Four lives: the match outlasts the cut.
  lives=4 bound=240 pair m5 n2 n2 || failed=1
  match_started m5-host 60 || { say "m5: the match never started"; failed=1; }
  peer "${players[2]}" m5-wait host 120 --host --exit-after-match --server "${addr[n2]}:7350"
  code=""
  for _ in $(seq 1 150); do
    code=$(awk '/^room-code /{print $2; exit}' "$run/peers/m5-wait.out" 2>/dev/null)
    [ -n "$code" ] && break
    sleep 0.1
  done
  [ -n "$code" ] || { say "m5: the waiting host printed no room code"; failed=1; }
  partition n2 "${addr[r1]}" "${addr[r2]}"
  sleep 33
  in_host probe "$probe" create "${addr[n1]}:7350" "$code" 3000 40000 >"$run/probe/m5-take.txt" &
  taker=$!
  sleep 3
  if [ "$(head -1 "$run/probe/m5-take.txt")" = created ]; then
    say "m5: n1 took the name $code, whose claim had expired"
  else
    say "FAULT: n1 could not take the expired name $code: $(cat "$run/probe/m5-take.txt")"
    note fault m5-take
    failed=1
  fi
  heal n2
  step recovered long-cut n1 n2 n3
  wait "$taker"
  grep -q "lost its name to another server" "$run/peers/m5-wait.err" ||
    { say "FAULT: the host of $code on n2 was not told its room lost its name"; failed=1; }
else
# 1. A node cut off from Redis: its room plays on, creates there are refused, it comes back.
pair cut n1 n1 || failed=1
match_started cut-host 60 || { say "cut: the match never started"; failed=1; }
searchers pre 2
partition n1 "${addr[r1]}" "${addr[r2]}"
sleep 3
step refused_create n1 CUTOFF
sleep 5
heal n1
step recovered partition-redis n1

# 2. A node killed in the middle of a match and started again.
pair kill n2 n3 || failed=1
match_started kill-host 60 || { say "kill: the match never started"; failed=1; }
sleep 2
node_kill n2
sleep 2
node_start n2
node_wait n2 || failed=1
step recovered node-kill n2

# 3. The Redis primary killed: Sentinel promotes the replica and the nodes follow it.
pair failover n3 n1 || failed=1
match_started failover-host 60 || { say "failover: the match never started"; failed=1; }
searchers mid 2
was=$(primary)
pid=$(ip netns pids "$tag-r1" | head -1)
note kill r1
kill -9 "$pid"
# A Sentinel on a loaded machine may pause itself for 30 s before it acts.
most=60 step recovered failover n1 n2 n3
say "primary was $was, now $(primary)"

if [ "$mode" = long ]; then
  # 4. Redis restarted empty (the new primary loses everything).
  p=$(primary)
  h=$([ "$p" = "${addr[r2]}" ] && echo r2 || echo r1)
  pid=$(ip netns pids "$tag-$h" | head -1)
  note kill "$h"
  kill -9 "$pid"
  sleep 0.3
  redis_start "$h"
  redis_wait "$h" || failed=1
  note restart-empty "$h"
  most=60 step recovered redis-empty n1 n2 n3
  # 5. A node cut off from its players (they lose their matches), then from another node.
  pair players n3 n3 || failed=1
  match_started players-host 60 || failed=1
  partition n3 $(for k in "${!players[@]}"; do printf '198.18.1.%s ' $((k + 1)); done)
  sleep 6
  heal n3
  step recovered partition-players n3
  partition n1 "${addr[n2]}"
  pair nodes n1 n2 || failed=1
  sleep 5
  heal n1
  step recovered partition-nodes n1 n2
  # 6. Delay and jitter on the player hosts: matches through 40 ms +- 10 ms.
  before=$(rtt "${players[0]}")
  for h in "${players[@]}"; do delay "$h" 40 10; done
  after=$(rtt "${players[0]}")
  note rtt "${players[0]}" "$before" "$after"
  say "round trip from ${players[0]} to Redis: $before ms, with the delay $after ms"
  pair slow n2 n1 || failed=1
  searchers slow 4
  match_started slow-host 60 || failed=1
  step recovered delayed n1 n2 n3
fi
fi

# Every peer ends by itself (each has a time-out of its own, which check.py counts a fault).
say "waiting for the matches to end"
for _ in $(seq 1 1800); do
  pending=0
  for r in "$run"/peers/*.role; do
    [ "$(cat "$r")" = bot ] || [ -f "${r%.role}.rc" ] || pending=1
  done
  [ $pending = 0 ] && break
  sleep 0.1
done
note end
say "figures:"
python3 "$here/check.py" final "$run" || failed=1
[ $failed = 0 ] && say "every invariant held" || say "FAILED"
exit $failed
