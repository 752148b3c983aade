#!/usr/bin/env bash
# An installed copy (cmake --install) carries its data, desktop entry and icon, and the program
# it installs reads its data from beside itself, started the way the desktop entry starts it.
set -uo pipefail
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 || { cat "$tmp/install.log"; fail "install failed"; }
for f in bin/spinshot share/applications/spinshot.desktop share/icons/hicolor/scalable/apps/spinshot.svg \
         share/spinshot/resources/Scenes/Lobby.json share/spinshot/resources/Sounds/PlanetShot.json; do
  [ -e "$prefix/$f" ] || fail "$f was not installed"
done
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
echo "installed copy OK"
