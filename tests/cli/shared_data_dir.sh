#!/usr/bin/env bash
# Two games on one data folder, as with two windows on one machine: two real game processes
# share a data folder through two whole online matches (host and join by code, through a real
# room service on a free loopback port), both saving at the end of each match. Every crystal
# either game was awarded must be in the save, and every match in the statistics; both files
# are read back with the runtime's own binary formatter (tools/nrbf-check).
# usage: shared_data_dir.sh SPINSHOT SPINSHOT_SERVER NRBF_CHECK_SOURCE
set -euo pipefail
bin=$1
srv=$2
check_src=$3
# shellcheck source=tests/cli/online_lib.sh
. "$(dirname "$0")/online_lib.sh"
command -v mcs >/dev/null && command -v mono >/dev/null ||
  { echo "mono and mcs are needed to read the save back (packages mono-mcs and mono-runtime)"; exit 1; }
mcs -nologo -target:exe -out:"$tmp/Spinshot.exe" "$check_src" >"$tmp/mcs.log" 2>&1 || { cat "$tmp/mcs.log"; exit 1; }

port=$(free_port)
"$srv" --port "$port" --log-level warn 2>"$tmp/server.err" &
pids+=($!)
sleep 0.3
data=$tmp/shared
for m in 1 2; do
  host_then_join "$tmp/a$m" "$data" "$tmp/b$m" "$data" 150 150 \
    "--lives 1 --exit-after-match --server 127.0.0.1:$port" "--lives 1 --exit-after-match --server 127.0.0.1:$port"
  wait_pair "match $m" 0 "$tmp/a$m".* "$tmp/b$m".*
done
mono "$tmp/Spinshot.exe" read save "$data/save1.ffr" >"$tmp/save.json"
mono "$tmp/Spinshot.exe" read stat "$data/stat1.ffr" >"$tmp/stat.json"
python3 - "$tmp" <<'PY'
import json, sys
d = sys.argv[1]
awarded = 0
for f in ("a1", "b1", "a2", "b2"):
    lines = [l for l in open(f"{d}/{f}.out") if l.startswith("match-result ")]
    assert len(lines) == 1, f"{f}: expected one match-result line, got {len(lines)}"
    awarded += json.loads(lines[0].split(" ", 1)[1])["crystals"]
save = json.load(open(f"{d}/save.json"))
stat = json.load(open(f"{d}/stat.json"))
print(f"awarded {awarded} crystals in four results; the save holds {save['crystalsCount']}, "
      f"the statistics {stat['crystalsAcquired']} acquired in {stat['gamesPlayedOnline']} online games")
assert awarded == 52, awarded
assert save["crystalsCount"] == awarded, f"the save holds {save['crystalsCount']} crystals, not {awarded}"
assert stat["crystalsAcquired"] == awarded and stat["gamesPlayedOnline"] == 4, stat
PY
