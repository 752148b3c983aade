#!/usr/bin/env bash
# Soak test of online play on this machine (not part of CI): one spinshot-server on a free
# loopback port, BOTS online bots, and SEARCHERS searching players (both PAIRS unless given)
# that play one-life matches with the computer and search again, for MINUTES. With fewer
# searchers than bots most searches end at a bot; with as many, searchers also meet each other.
# Everything listens and sends on 127.0.0.1 only; every process started here is stopped by its
# id at the end.
#
# Reports: matches played, searches that found no match or failed ("lost"), matches whose two
# sides (the searcher's and the other side's match-result lines) agree on the winner, the
# server's resident memory and CPU over time, and the warnings and errors the processes printed.
#
# usage: scripts/soak.sh [--pairs N] [--bots N] [--searchers N] [--minutes M] [--build DIR]
#                        [--keep DIR] [--verbose] [--pause S]
#        defaults: 50 pairs, 10 minutes, build/; --keep leaves the logs in DIR; --pause makes
#        each searcher wait a random 0 to S seconds before each search, so that searchers who
#        just played each other do not search again at the same moment (and meet bots);
#        --verbose makes every bot and searcher log its protocol traffic
set -euo pipefail
pairs=50
bots=""
searchers=""
pause=0
minutes=10
build=build
keep=""
verbose=()
while [ $# -gt 0 ]; do
  case $1 in
    --pairs) pairs=$2; shift 2 ;;
    --bots) bots=$2; shift 2 ;;
    --searchers) searchers=$2; shift 2 ;;
    --pause) pause=$2; shift 2 ;;
    --minutes) minutes=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    --verbose) verbose=(--verbose); shift ;;
    *) echo "usage: $0 [--pairs N] [--bots N] [--searchers N] [--minutes M] [--build DIR] [--keep DIR] [--verbose] [--pause S]" >&2; exit 2 ;;
  esac
done
bots=${bots:-$pairs}
searchers=${searchers:-$pairs}
for opt in "pairs $pairs" "bots $bots" "searchers $searchers"; do
  set -- $opt
  [[ $2 =~ ^[0-9]+$ ]] && [ "$2" -le 200 ] || { echo "--$1: 0 to 200" >&2; exit 2; }
done
[ "$searchers" -ge 1 ] || { echo "--searchers: at least 1" >&2; exit 2; }
[[ $pause =~ ^[0-9]+$ ]] || { echo "--pause: whole seconds" >&2; exit 2; }
[[ $minutes =~ ^[0-9]+([.][0-9]+)?$ ]] || { echo "--minutes: a number" >&2; exit 2; }
bin=$build/spinshot
srv=$build/spinshot-server
[ -x "$bin" ] && [ -x "$srv" ] || { echo "build $bin and $srv first" >&2; exit 2; }

dir=${keep:-$(mktemp -d)}
mkdir -p "$dir"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [ -n "$keep" ] || rm -rf "$dir"
}
trap cleanup EXIT

port=$(python3 -c 'import socket;s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM);s.bind(("127.0.0.1",0));print(s.getsockname()[1])')
"$srv" --bind 127.0.0.1 --port "$port" --log-level warn 2>"$dir/server.err" &
server=$!
pids+=("$server")
sleep 0.5
kill -0 "$server" || { echo "the server did not start"; cat "$dir/server.err"; exit 1; }

start=$(date +%s)
deadline=$(python3 -c "print(int($start + $minutes * 60))")
echo "soak: $bots bots and $searchers searchers on 127.0.0.1:$port for $minutes min (logs in $dir)"

# The server's memory (VmRSS, kB) and CPU time (clock ticks, user + system) every 10 s, with
# the machine's load.
sample() {
  echo "$(($(date +%s) - start)) $(awk '/^VmRSS/{print $2}' "/proc/$server/status")" \
    "$(awk '{print $14 + $15}' "/proc/$server/stat")" "$(cut -d' ' -f1 /proc/loadavg)" >>"$dir/server_rss.txt"
}
(
  while kill -0 "$server" 2>/dev/null && [ "$(date +%s)" -lt "$deadline" ]; do
    sample
    sleep 10
  done
) &
pids+=($!)

for i in $(seq 1 "$bots"); do
  mkdir -p "$dir/bot$i"
  "$bin" --online-bot --server "127.0.0.1:$port" --lives 1 --seed "$i" --data-dir "$dir/bot$i" "${verbose[@]}" \
    >"$dir/bot$i.out" 2>"$dir/bot$i.err" &
  pids+=($!)
done
sleep 2

# A searcher plays, searches again, and stops starting new searches at the deadline.
searcher() {
  local i=$1 n=0
  while [ "$(date +%s)" -lt "$deadline" ]; do
    n=$((n + 1))
    local d=$dir/s$i
    mkdir -p "$d"
    [ "$pause" -eq 0 ] || sleep "$((RANDOM % (pause + 1)))"
    local rc=0
    timeout 180 "$bin" --headless --search --autoplay --lives 1 --exit-after-match --seed "$((i * 1000 + n))" \
      --server "127.0.0.1:$port" --data-dir "$d" "${verbose[@]}" >>"$dir/s$i.out" 2>>"$dir/s$i.err" || rc=$?
    echo "$rc" >>"$dir/s$i.rc"
  done
}
for i in $(seq 1 "$searchers"); do
  searcher "$i" &
  pids+=($!)
done

# Wait for the searchers (each ends at most one match after the deadline).
for i in $(seq 1 "$searchers"); do wait "${pids[$((${#pids[@]} - searchers + i - 1))]}" || true; done
sample

python3 - "$dir" "$searchers" "$bots" "$(getconf CLK_TCK)" <<'PY'
import collections, glob, json, os, re, sys
d, pairs, bots, hz = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])

def results(path):
    out = []
    if os.path.exists(path):
        for line in open(path, errors="replace"):
            if line.startswith("match-result "):
                out.append(json.loads(line.split(" ", 1)[1]))
    return out

searched = lost = 0
mine = []  # (source, result) of every searcher's match
pool = []  # every side of every match: the searchers' and the bots'
for i in range(1, pairs + 1):
    rcs = [int(x) for x in open(f"{d}/s{i}.rc").read().split()] if os.path.exists(f"{d}/s{i}.rc") else []
    searched += len(rcs)
    lost += sum(1 for rc in rcs if rc != 0)
    mine += [(f"s{i}", r) for r in results(f"{d}/s{i}.out")]
for i in range(1, bots + 1):
    pool += [(f"bot{i}", r) for r in results(f"{d}/bot{i}.out")]
pool += mine

# The two sides of one match (a searcher met a bot or another searcher) name the same room and
# the other player id, and end within a few seconds of each other (a room is used again for a
# rematch or by a bot only after its match). Each side is used once.
sides = collections.defaultdict(list)
for k, (src, r) in enumerate(pool):
    sides[r.get("room", "")].append((k, src, r))
used = set()
agreed = disagreed = with_bots = 0
searcher_start = len(pool) - len(mine)
for k, (src, r) in enumerate(mine):
    key = searcher_start + k
    if key in used:
        continue
    used.add(key)
    partner = None
    for j, src2, b in sides[r.get("room", "")]:
        if j in used or src2 == src or b["me"] == r["me"] or abs(b["seconds"] - r["seconds"]) > 5:
            continue
        partner = (j, src2, b)
        break
    if partner is None:
        disagreed += 1
        continue
    used.add(partner[0])
    with_bots += partner[1].startswith("bot")
    if partner[2]["winner"] == r["winner"]:
        agreed += 1
    else:
        disagreed += 1
        print(f"disagreement in room {r.get('room')}: {src} says {r['winner']}, {partner[1]} says {partner[2]['winner']}")
matches = agreed + disagreed
mine = [r for _, r in mine]
crystals_ok = sum(1 for r in mine if r["crystals"] == (25 if r["winner"] == r["me"] else 1))
print(f"searches: {searched}; searches that found no opponent or failed: {lost} "
      f"(exit codes {dict(collections.Counter(rc for i in range(1, pairs + 1) if os.path.exists(f'{d}/s{i}.rc') for rc in map(int, open(f'{d}/s{i}.rc').read().split())))})")
print(f"matches: {matches} ({with_bots} against a bot); both sides agree on the winner: {agreed}; "
      f"one side missing or disagreeing: {disagreed}")
print(f"searchers' results with the crystals 25/1 as they should be: {crystals_ok} of {len(mine)}")
if mine:
    secs = sorted(r["seconds"] for r in mine)
    print(f"match length: median {secs[len(secs) // 2]:.1f} s, longest {secs[-1]:.1f} s")

rss = [l.split() for l in open(f"{d}/server_rss.txt") if len(l.split()) == 4]
rss = [(int(t), int(kb), int(ticks), float(load)) for t, kb, ticks, load in rss]
if rss:
    first = rss[min(1, len(rss) - 1)]  # after the bots have connected
    mid, last = rss[len(rss) // 2], rss[-1]
    print(f"server memory (VmRSS): start (at {first[0]} s) {first[1]} kB, middle (at {mid[0]} s) "
          f"{mid[1]} kB, end (at {last[0]} s) {last[1]} kB, peak {max(r[1] for r in rss)} kB")
    secs = max(last[0] - rss[0][0], 1)
    cpu = (last[2] - rss[0][2]) / hz
    print(f"server CPU: {cpu:.1f} s in {secs} s ({100 * cpu / secs:.1f} % of one core); "
          f"machine load average: median {sorted(r[3] for r in rss)[len(rss) // 2]:.1f}, "
          f"peak {max(r[3] for r in rss):.1f}")
    print("server over time (s, VmRSS kB, CPU % of one core since the line before):")
    step = max(1, len(rss) // 12)
    picked = rss[::step] + ([last] if (len(rss) - 1) % step else [])
    prev = None
    for r in picked:
        pct = "" if prev is None else f"{100 * (r[2] - prev[2]) / hz / max(r[0] - prev[0], 1):.1f}"
        print(f"  {r[0]:6} {r[1]:8} {pct:>6}")
        prev = r

msgs = collections.Counter()
for f in glob.glob(f"{d}/*.err"):
    for line in open(f, errors="replace"):
        if re.search(r"warning|error", line, re.I):
            msgs[re.sub(r"\b[A-Z0-9]{5,8}\b|\d+", "#", line.strip())[:150]] += 1
print(f"warnings and errors: {sum(msgs.values())}")
for m, n in msgs.most_common(12):
    print(f"  {n:6}  {m}")
PY
