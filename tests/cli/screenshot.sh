#!/usr/bin/env bash
# --screenshot of a paused match: the game clock stands still, the shot still comes at --at
# (seconds from the start) and the run ends; the frozen arena gives the same picture later on.
# usage: screenshot.sh SPINSHOT
set -uo pipefail
bin=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0
printf '%s\n' '{"t":3.0,"type":"key_down","key":"Escape"}' '{"t":3.1,"type":"key_up","key":"Escape"}' >"$tmp/pause.jsonl"
shoot() {  # shoot NAME AT [args...]
  local name=$1 at=$2; shift 2
  timeout 60 "$bin" --headless --data-dir "$tmp/d-$name" --scene Fight2AI --autoplay --seed 1 \
    --screenshot "$tmp/$name.png" --at "$at" "$@" 2>"$tmp/$name.err"
  local rc=$?
  if [ "$rc" != 0 ]; then echo "FAIL: screenshot $name -> rc=$rc: $(cat "$tmp/$name.err")"; fail=1; fi
}
size() { python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]) if d[:8]==b"\x89PNG\r\n\x1a\n" else "not a PNG")' "$1" 2>/dev/null; }
shoot paused6 6 --input "$tmp/pause.jsonl"
shoot paused9 9 --input "$tmp/pause.jsonl"
shoot playing6 6
[ "$(size "$tmp/paused6.png")" = 540x960 ] || { echo "FAIL: paused screenshot is $(size "$tmp/paused6.png")"; fail=1; }
cmp -s "$tmp/paused6.png" "$tmp/paused9.png" || { echo "FAIL: the paused arena moved between 6 s and 9 s"; fail=1; }
cmp -s "$tmp/paused6.png" "$tmp/playing6.png" && { echo "FAIL: the Escape key did not pause the match"; fail=1; }
exit $fail
