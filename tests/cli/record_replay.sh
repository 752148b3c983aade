#!/usr/bin/env bash
# Recording a session and replaying the recording gives the same run; the scripted taps
# change the run (so the check cannot pass by ignoring input).
# usage: record_replay.sh SPINSHOT SCRIPT
set -euo pipefail
bin=$1 script=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
run() { "$bin" --headless --data-dir "$tmp/d" --scene EngineDemo --max-seconds 5 --seed 4 "$@"; }
run >"$tmp/plain.txt"
run --input "$script" --record "$tmp/rec.jsonl" >"$tmp/scripted.txt"
run --input "$tmp/rec.jsonl" >"$tmp/replayed.txt"
[ -s "$tmp/rec.jsonl" ] || { echo "nothing was recorded"; exit 1; }
diff "$tmp/scripted.txt" "$tmp/replayed.txt"
if cmp -s "$tmp/plain.txt" "$tmp/scripted.txt"; then echo "the scripted taps changed nothing"; exit 1; fi
