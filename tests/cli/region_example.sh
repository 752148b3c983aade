#!/usr/bin/env bash
# The README's region example, run as written (its fixed ports inside a network namespace of
# this test's own, so they meet nothing else): its two nodes end up in one region of its Redis.
set -uo pipefail
readme=$1 bindir=$(cd "$2" && pwd)
[ "$(id -u)" = 0 ] && command -v unshare >/dev/null && command -v ip >/dev/null ||
  { echo "SKIP: needs root and unshare for a network namespace"; exit 77; }
example=$(sed -n '/<!-- region example -->/,/<!-- end of the region example -->/p' "$readme" | grep '^    ' | sed 's/^    //')
[ -n "$example" ] || { echo "FAIL: no region example in $readme"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
printf '%s\n' "$example" >"$tmp/example.sh"
# Every line but the last starts something, typed one after the other as a person would; the
# last asks a node.
head -n -1 "$tmp/example.sh" | sed 's/$/\nsleep 1/' >"$tmp/start.sh"
tail -n 1 "$tmp/example.sh" >"$tmp/ask.sh"
timeout 60 unshare -n bash -c '
  set -u
  ip link set lo up
  cd "$1"
  export PATH="$2:$PATH"
  trap "exit 1" TERM
  trap "kill \$(jobs -p) 2>/dev/null; wait" EXIT
  source ./start.sh >start.log 2>&1
  ok=1
  for _ in $(seq 10); do bash ./ask.sh >ask.log 2>&1 && { ok=0; break; }; sleep 0.5; done
  sleep 1.5  # a refresh of both nodes
  redis-cli -p 6379 --scan --pattern "*node:*" >nodes.txt 2>&1
  exit $ok
' _ "$tmp" "$bindir"
rc=$?
[ $rc = 0 ] || { echo "FAIL: the example's last line never answered (rc=$rc):"; cat "$tmp/ask.log" "$tmp/start.log" 2>/dev/null; exit 1; }
nodes=$(sort "$tmp/nodes.txt")
[ "$(grep -c 'node:' <<<"$nodes")" = 2 ] || { echo "FAIL: the region's Redis lists: $nodes"; exit 1; }
[ "$(sed 's/node:.*//' <<<"$nodes" | sort -u | wc -l)" = 1 ] || { echo "FAIL: the two nodes are in two regions: $nodes"; exit 1; }
echo "region example OK: $(tr '\n' ' ' <<<"$nodes")"
