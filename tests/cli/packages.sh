#!/usr/bin/env bash
# The Debian packages: cpack makes spinshot and spinshot-server with their dependencies, dpkg
# installs them, the installed game plays a headless match from its installed data, the server
# starts the way its systemd unit starts it, answers --check and reloads on SIGHUP. The packages
# are removed again whatever happens. Needs root (skipped otherwise) and never touches a copy
# installed by someone else; one run at a time on a machine.
set -uo pipefail
build=$(cd "$1" && pwd)
SKIP=77
[ "$(id -u)" = 0 ] || { echo "SKIP: installing packages needs root"; exit $SKIP; }
command -v dpkg >/dev/null && command -v cpack >/dev/null || { echo "SKIP: no dpkg or cpack"; exit $SKIP; }
exec 9>/tmp/spinshot-package-test.lock
flock -w 240 9 || { echo "FAIL: another package test holds the lock"; exit 1; }
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
for p in spinshot spinshot-server; do
  installed "$p" && { echo "SKIP: $p is installed on this machine; leaving it alone"; exit $SKIP; }
done
tmp=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  dpkg_wait -P spinshot spinshot-server >/dev/null 2>&1
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
# dpkg refuses while another install holds its lock (other builds on this machine): wait a while.
dpkg_wait() {
  local i out
  for i in $(seq 60); do
    out=$(dpkg "$@" 2>&1) && return 0
    grep -qi 'lock' <<<"$out" || { echo "$out"; return 1; }
    sleep 2
  done
  echo "$out"; return 1
}

(cd "$tmp" && timeout 240 cpack -G DEB -B "$tmp/out" --config "$build/CPackConfig.cmake") >"$tmp/cpack.log" 2>&1 ||
  { tail -20 "$tmp/cpack.log"; fail "cpack failed"; }
game_deb=$(ls "$tmp"/out/spinshot_*.deb 2>/dev/null) server_deb=$(ls "$tmp"/out/spinshot-server_*.deb 2>/dev/null)
[ -f "$game_deb" ] && [ -f "$server_deb" ] || fail "cpack made $(ls "$tmp/out")"
for dep in libsdl2 libsdl2-ttf libbox2d libenet; do
  dpkg-deb -f "$game_deb" Depends | grep -q "$dep" || fail "spinshot does not depend on $dep: $(dpkg-deb -f "$game_deb" Depends)"
done
for dep in libenet libhiredis; do
  dpkg-deb -f "$server_deb" Depends | grep -q "$dep" || fail "spinshot-server does not depend on $dep"
done
dpkg-deb -c "$server_deb" | grep -q '/usr/bin/spinshot$' && fail "the server's package carries the game"
echo "sizes: $(du -k "$game_deb" | cut -f1) KiB spinshot, $(du -k "$server_deb" | cut -f1) KiB spinshot-server"

dpkg_wait -i "$game_deb" "$server_deb" || fail "dpkg -i failed"
for f in /usr/bin/spinshot /usr/bin/spinshot-server /usr/share/spinshot/resources/Fonts/DejaVuSans.ttf \
         /usr/share/applications/spinshot.desktop /usr/share/metainfo/spinshot.metainfo.xml \
         /usr/share/icons/hicolor/scalable/apps/spinshot.svg /usr/share/icons/hicolor/48x48/apps/spinshot.png \
         /usr/share/man/man6/spinshot.6 /usr/share/man/man8/spinshot-server.8 /usr/share/doc/spinshot/LICENSE \
         /usr/share/doc/spinshot/LICENSE.fonts /usr/lib/systemd/system/spinshot-server.service /etc/spinshot/server.conf; do
  [ -e "$f" ] || fail "$f was not installed"
done
for p in /usr/bin/spinshot /usr/bin/spinshot-server; do
  readelf -S "$p" | grep -q '\.debug_info' && fail "$p carries its debug information"
done

# The game plays from its installed data, and draws its texts with its installed fonts.
out=$(cd "$tmp" && timeout 120 /usr/bin/spinshot --headless --verbose --scene Fight2AI --autoplay --seed 2 \
        --exit-after-match --data-dir "$tmp/data" 2>&1) || { echo "$out" | tail -5; fail "the installed game failed"; }
grep -qF "resources: /usr/share/spinshot/resources" <<<"$out" || fail "the installed game did not read its installed data"
grep -q '^match-result ' <<<"$out" || fail "the installed game played no match"
timeout 60 /usr/bin/spinshot --headless --scene Lobby --data-dir "$tmp/data" --screenshot "$tmp/lobby.png" --at 1 ||
  fail "the installed game cannot draw its menu"

# The server as its unit starts it (on loopback and a port of its own here), then --check and a reload.
unit=/usr/lib/systemd/system/spinshot-server.service
grep -qx 'ExecReload=/bin/kill -HUP $MAINPID' "$unit" || fail "the unit does not reload with SIGHUP"
exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
[ -x "${exec_start%% *}" ] || fail "the unit starts ${exec_start%% *}, which is not there"
read -r -a cmd <<<"${exec_start//%H/package-test}"
"${cmd[@]}" --bind 127.0.0.1 --port 0 >"$tmp/server.log" 2>&1 &
server_pid=$!
port=
for _ in $(seq 100); do
  port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$tmp/server.log" | head -1)
  [ -n "$port" ] && break
  kill -0 $server_pid 2>/dev/null || break
  sleep 0.1
done
[ -n "$port" ] || { cat "$tmp/server.log"; fail "the installed server did not start"; }
timeout 10 /usr/bin/spinshot-server --check "127.0.0.1:$port" || fail "the installed server did not answer --check"
kill -HUP $server_pid
for _ in $(seq 50); do grep -q 'reload' "$tmp/server.log" && break; sleep 0.1; done
kill -0 $server_pid 2>/dev/null || { cat "$tmp/server.log"; fail "SIGHUP stopped the server"; }
grep -q 'reload' "$tmp/server.log" || { cat "$tmp/server.log"; fail "SIGHUP left no line in the log"; }
kill $server_pid; wait $server_pid; rc=$?
server_pid=
[ $rc = 0 ] || fail "the server stopped on SIGTERM with $rc"

dpkg_wait -P spinshot spinshot-server >/dev/null || fail "dpkg -P failed"
for p in spinshot spinshot-server; do installed "$p" && fail "$p is still installed"; done
[ -e /usr/bin/spinshot ] || [ -e /etc/spinshot/server.conf ] && fail "files stayed behind"
echo "packages OK"
