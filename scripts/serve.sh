#!/usr/bin/env bash
# Runs a room service and two online bots on this machine until Ctrl-C.
# usage: scripts/serve.sh [--port PORT] [--bind ADDRESS] [--bots N] [--build DIR]
#   --bind 0.0.0.0 lets other machines of your network play (open UDP PORT in the firewall);
#   they start the game with --server THIS_MACHINE:PORT.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
port=7350
bind=127.0.0.1
bots=2
build=$root/build
while [ $# -gt 0 ]; do
  case $1 in
    --port) port=$2; shift 2 ;;
    --bind) bind=$2; shift 2 ;;
    --bots) bots=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    -h|--help) sed -n '2,6p' "$0"; exit 0 ;;
    *) echo "serve.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
for exe in spinshot spinshot-server; do
  [ -x "$build/$exe" ] || { echo "serve.sh: $build/$exe is missing; build first (cmake --build build)" >&2; exit 1; }
done
data=${XDG_STATE_HOME:-$HOME/.local/state}/spinshot-serve
mkdir -p "$data"
pids=()
stop() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap stop EXIT INT TERM

"$build/spinshot-server" --port "$port" --bind "$bind" --log-level info 2>>"$data/server.log" &
pids+=($!)
sleep 0.5
# The bots reach the service on loopback whatever address it listens on.
connect=127.0.0.1
[ "$bind" != 0.0.0.0 ] && connect=$bind
for i in $(seq 1 "$bots"); do
  mkdir -p "$data/bot$i"
  "$build/spinshot" --online-bot --server "$connect:$port" --data-dir "$data/bot$i" >>"$data/bot$i.log" 2>&1 &
  pids+=($!)
done
echo "room service on $bind:$port with $bots online bots (logs in $data); Ctrl-C stops them"
echo "play: $build/spinshot --server $connect:$port"
wait
