#!/usr/bin/env bash
# spinshot-server as a service: a configuration file with the options' keys, SIGHUP re-reads
# what may change while it runs (and says what it did, or why not), a node of a region bound to
# every address needs --advertise, and the Redis password comes from a file or the environment,
# never into the log or the command line. Everything on loopback, on ports of its own.
set -uo pipefail
server=$1
tmp=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; [ -f "$tmp/node.log" ] && tail -5 "$tmp/node.log"; exit 1; }
free_port() { python3 -c 'import socket;s=socket.socket();s.bind(("127.0.0.1",0));print(s.getsockname()[1])'; }
# wait_log FILE TEXT: up to 10 s for TEXT in FILE.
wait_log() { for _ in $(seq 100); do grep -qF -- "$2" "$1" && return 0; sleep 0.1; done; return 1; }
expect_exit() {  # expect_exit CODE TEXT -- args...
  local code=$1 text=$2; shift 3
  local out rc
  out=$(timeout 20 "$server" "$@" 2>&1); rc=$?
  [ "$rc" = "$code" ] && grep -qF -- "$text" <<<"$out" || fail "spinshot-server $* -> rc=$rc: $out (wanted $code, \"$text\")"
}

# The file: every option by its long name; the command line wins; a bad file is bad usage.
cat >"$tmp/node.conf" <<CONF
bind = "127.0.0.1"
port = 0
log-level = "info"
max-rooms = 5
CONF
"$server" --config "$tmp/node.conf" --node from-flag >"$tmp/node.log" 2>&1 &
pids+=($!)
wait_log "$tmp/node.log" "listening on 127.0.0.1:" || fail "the node did not start from its file"
grep -qF "node from-flag" "$tmp/node.log" || fail "the command line did not win over the file"
port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$tmp/node.log" | head -1)
timeout 10 "$server" --check "127.0.0.1:$port" >/dev/null || fail "the node does not answer"

# SIGHUP: the log level and the limits apply at once; what takes a restart is named.
sed -i 's/^log-level.*/log-level = "debug"/; s/^port = 0/port = 1/' "$tmp/node.conf"
kill -HUP "${pids[0]}"
wait_log "$tmp/node.log" "SIGHUP: reloaded $tmp/node.conf: log level debug, limits applied; port change at the next start" ||
  fail "the reload was not logged as it was done"
echo 'no-such-key = 1' >>"$tmp/node.conf"
kill -HUP "${pids[0]}"
wait_log "$tmp/node.log" "SIGHUP: reload of $tmp/node.conf failed, the node keeps its settings" || fail "a bad file on reload was not reported"
timeout 10 "$server" --check "127.0.0.1:$port" >/dev/null || fail "a reload stopped the node"
kill -TERM "${pids[0]}"; wait "${pids[0]}"; rc=$?
[ $rc = 0 ] || fail "SIGTERM ended the node with $rc"
pids=()

expect_exit 2 'no-such-key' -- --config "$tmp/node.conf"
expect_exit 2 "$tmp/missing.conf" -- --config "$tmp/missing.conf"
# A region's node on every address would send its players to 0.0.0.0.
expect_exit 2 'needs --advertise HOST:PORT' -- --bind 0.0.0.0 --port 0 --redis 127.0.0.1:1

# The Redis password: from a file or the environment, never in the log or the process list.
redis_port=$(free_port)
redis-server --port "$redis_port" --bind 127.0.0.1 --save '' --appendonly no --requirepass 'pw-4711-secret' \
  >"$tmp/redis.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do redis-cli -p "$redis_port" -a 'pw-4711-secret' --no-auth-warning ping 2>/dev/null | grep -q PONG && break; sleep 0.1; done
printf 'pw-4711-secret\n' >"$tmp/password"
chmod 600 "$tmp/password"
"$server" --bind 127.0.0.1 --port 0 --node pw-file --redis "127.0.0.1:$redis_port" --redis-password-file "$tmp/password" \
  --log-level debug >"$tmp/node.log" 2>&1 &
pids+=($!)
wait_log "$tmp/node.log" "listening on" || fail "the node with a password file did not start"
for _ in $(seq 50); do redis-cli -p "$redis_port" -a 'pw-4711-secret' --no-auth-warning keys '*pw-file*' | grep -q . && break; sleep 0.1; done
redis-cli -p "$redis_port" -a 'pw-4711-secret' --no-auth-warning keys '*pw-file*' | grep -q . || fail "the node is not in the region"
SPINSHOT_REDIS_PASSWORD='pw-4711-secret' "$server" --bind 127.0.0.1 --port 0 --node pw-env --redis "127.0.0.1:$redis_port" \
  --log-level debug >"$tmp/env.log" 2>&1 &
pids+=($!)
wait_log "$tmp/env.log" "listening on" || fail "the node with the password in its environment did not start"
grep -q 'pw-4711-secret' "$tmp/node.log" "$tmp/env.log" && fail "the password is in the log"
ps -eo args | grep -v grep | grep -q 'pw-4711-secret' && fail "the password is in the process list"
echo 'wrong' >"$tmp/wrong"
expect_exit 1 'Redis refused the password' -- --bind 127.0.0.1 --port 0 --redis "127.0.0.1:$redis_port" --redis-password-file "$tmp/wrong"
echo "server as a service OK"
