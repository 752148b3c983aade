#!/usr/bin/env bash
# An installed copy (cmake --install) carries its data, desktop entry, icons, metainfo, man pages
# and licences, the programs without their debug information, and the room service with its
# unit and configuration; the game reads its data from beside itself, started the way the
# desktop entry starts it.
set -uo pipefail
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 || { cat "$tmp/install.log"; fail "install failed"; }
for f in bin/spinshot share/applications/spinshot.desktop share/icons/hicolor/scalable/apps/spinshot.svg \
         share/icons/hicolor/16x16/apps/spinshot.png share/icons/hicolor/256x256/apps/spinshot.png \
         share/metainfo/spinshot.metainfo.xml share/man/man6/spinshot.6 share/man/man8/spinshot-server.8 \
         share/doc/spinshot/LICENSE share/doc/spinshot/LICENSE.fonts share/spinshot/resources/Fonts/DejaVuSans.ttf \
         share/spinshot/resources/Scenes/Lobby.json share/spinshot/resources/Sounds/PlanetShot.json \
         bin/spinshot-server lib/systemd/system/spinshot-server.service etc/spinshot/server.conf; do
  [ -e "$prefix/$f" ] || fail "$f was not installed"
done
for p in bin/spinshot bin/spinshot-server; do
  readelf -S "$prefix/$p" | grep -q '\.debug_info' && fail "$p was installed with its debug information"
done
grep -qx "ExecStart=$prefix/bin/spinshot-server --config $prefix/etc/spinshot/server.conf --node %H" \
  "$prefix/lib/systemd/system/spinshot-server.service" || fail "the unit does not start the installed server"
grep -q '<release version="[0-9]' "$prefix/share/metainfo/spinshot.metainfo.xml" || fail "the metainfo has no release"
# Read, then asked: a node on loopback that is not there (exit 1), not a bad file (exit 2).
"$prefix/bin/spinshot-server" --config "$prefix/etc/spinshot/server.conf" --check 127.0.0.1:1 >/dev/null 2>&1
[ $? = 1 ] || fail "the example configuration does not read"
desktop=$prefix/share/applications/spinshot.desktop
grep -qx 'Type=Application' "$desktop" || fail "desktop entry has no Type=Application"
grep -qx 'Icon=spinshot' "$desktop" || fail "desktop entry names no icon"
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
[ "$exec_line" = spinshot ] || fail "desktop entry starts \"$exec_line\", not spinshot"
# Started by name from the installed bin folder, from an unrelated working folder.
mkdir -p "$tmp/elsewhere"
out=$(cd "$tmp/elsewhere" && PATH="$prefix/bin:$PATH" "$exec_line" --headless --verbose --scene Fight2AI --autoplay \
        --seed 2 --exit-after-match --data-dir "$tmp/data" 2>&1)
rc=$?
[ $rc -eq 0 ] || { echo "$out" | tail -5; fail "installed copy exited with $rc"; }
grep -qF "resources: $prefix/share/spinshot/resources" <<<"$out" || fail "installed copy did not read its installed data"
grep -q '^match-result ' <<<"$out" || fail "installed copy played no match"
echo "installed copy OK: $(du -sk "$prefix" | cut -f1) KiB"
