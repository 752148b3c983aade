# Shared by the online end-to-end scripts: a scratch folder and the processes started, both
# gone when the script ends, and free loopback ports.
tmp=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT

# A port nobody listens on (for a game that should find no room service there).
free_port() { python3 -c 'import socket;s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM);s.bind(("127.0.0.1",0));print(s.getsockname()[1])'; }

# wait_for FILE TEXT [TENTHS]: until TEXT is in FILE (up to TENTHS tenths of a second, 150).
wait_for() {
  for _ in $(seq 1 "${3:-150}"); do
    grep -qF -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "$(basename "$1"): never said \"$2\""; tail -n 20 "$1"; exit 1
}

# start_server VAR LOG [ARGS...]: a room service ($srv) on a port it picks itself, with its log
# in LOG; once it says where it listens, VAR holds the port and server_pid the process.
start_server() {
  local var=$1 log=$2
  shift 2
  "$srv" --port 0 "$@" --log-level info 2>"$log" &
  server_pid=$!
  pids+=("$server_pid")
  wait_for "$log" " listening on 127.0.0.1:" 100
  printf -v "$var" '%s' "$(sed -n 's/.* listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$log" | head -1)"
}

# host_then_join HOST_LOG HOST_DATA JOIN_LOG JOIN_DATA HOST_SECS JOIN_SECS "HOST ARGS" "JOIN ARGS"
# Starts a headless host in the background (--host --autoplay --seed 3 and HOST ARGS, data in
# HOST_DATA, output in HOST_LOG.out and HOST_LOG.err), waits up to 15 s for its room code,
# which must be five capital letters, and joins that room the same way (--seed 4, JOIN ARGS),
# typing the code in small letters when join_lower is set. Each runs under a time-out of its
# SECS; 0 means none, for a process the script kills itself (a time-out would outlive it).
# Sets a and b (the two processes) and code.
host_then_join() {
  local hlog=$1 hdata=$2 jlog=$3 jdata=$4 hsecs=$5 jsecs=$6 hargs=$7 jargs=$8
  mkdir -p "$hdata" "$jdata"
  local hrun=("$bin") jrun=("$bin")
  [ "$hsecs" = 0 ] || hrun=(timeout "$hsecs" "$bin")
  [ "$jsecs" = 0 ] || jrun=(timeout "$jsecs" "$bin")
  # The background process opens its log a moment later: made here, so that the first look
  # for the room code (under set -e) cannot fail on a file that is not there yet.
  : >"$hlog.out"
  # shellcheck disable=SC2086
  "${hrun[@]}" --headless --host --autoplay --seed 3 --data-dir "$hdata" $hargs \
    >"$hlog.out" 2>"$hlog.err" &
  a=$!
  pids+=("$a")
  code=""
  for _ in $(seq 1 150); do
    code=$(awk '/^room-code /{print $2; exit}' "$hlog.out" 2>/dev/null || true)
    [ -n "$code" ] && break
    sleep 0.1
  done
  [ -n "$code" ] || { echo "$(basename "$hlog"): the host printed no room code"; tail -n 20 "$hlog.out" "$hlog.err"; exit 1; }
  [[ $code =~ ^[A-Z]{5}$ ]] || { echo "$(basename "$hlog"): room code \"$code\" is not five capital letters"; exit 1; }
  local typed=$code
  [ -n "${join_lower:-}" ] && typed=${code,,}
  # shellcheck disable=SC2086
  "${jrun[@]}" --headless --join "$typed" --autoplay --seed 4 --data-dir "$jdata" $jargs \
    >"$jlog.out" 2>"$jlog.err" &
  b=$!
  pids+=("$b")
}

# wait_pair NAME WANT FILE...: waits for the two processes a and b (as host_then_join sets them);
# unless both exit with WANT, says so, shows the end of FILEs and ends the script.
wait_pair() {
  local name=$1 want=$2 ra=0 rb=0
  shift 2
  wait "$a" || ra=$?
  wait "$b" || rb=$?
  [ "$ra" = "$want" ] && [ "$rb" = "$want" ] && return 0
  echo "$name: exit codes $ra and $rb, not $want"
  tail -n 25 "$@"
  exit 1
}
