#!/usr/bin/env bash
# Bad command lines and data give a clear message and a non-zero exit, never a crash.
set -uo pipefail
bin=$1 server=${2:-}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0
expect() {  # expect CODE TEXT -- args...
  local code=$1 text=$2; shift 3
  local out rc
  out=$("$bin" "$@" 2>&1); rc=$?
  if [ "$rc" != "$code" ] || ! grep -qF -- "$text" <<<"$out"; then
    echo "FAIL: spinshot $* -> rc=$rc, output: $out (wanted rc=$code with \"$text\")"; fail=1
  fi
}
expect 2 'unknown option "--bogus"' -- --bogus
expect 2 '--seed needs a whole number' -- --seed abc
expect 2 '--max-seconds needs a number' -- --headless --max-seconds -1
expect 2 'no such scene "Nope"' -- --headless --data-dir "$tmp" --scene Nope
expect 2 'is not a valid resource path' -- --headless --data-dir "$tmp" --scene ../x
expect 2 '--seed needs a whole number >= 0, not " -1"' -- --seed " -1"
expect 0 'usage: spinshot' -- --help
expect 2 '--join needs a value' -- --join --headless --max-seconds 1
expect 2 '--level and --level-file name two levels' -- --level a --level-file b
expect 2 'unexpected argument "stray"' -- --headless stray
out=$("$bin" --version); [[ $out =~ ^spinshot\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "FAIL: --version printed: $out"; fail=1; }

# The room service speaks the same way.
if [ -n "$server" ]; then
  bin=$server
  expect 2 'spinshot-server: unknown option "--bogus"' -- --bogus
  expect 2 'spinshot-server: --port needs a value' -- --port --bind 127.0.0.1
  expect 2 'spinshot-server: --port cannot take "abc"' -- --port abc
  expect 2 'spinshot-server: --check needs HOST:PORT' -- --check nowhere
  [ "$("$server" --version)" = "spinshot-server ${out#spinshot }" ] ||
    { echo "FAIL: spinshot-server --version printed: $("$server" --version)"; fail=1; }
  bin=$1
fi

# Input scripts: a number out of range names the file and line; a folder is no script.
echo '{"t": 1e400, "type": "down", "id": 1, "x": 10, "y": 10}' >"$tmp/huge.jsonl"
expect 1 "$tmp/huge.jsonl:1: not valid JSON" -- --headless --data-dir "$tmp" --max-seconds 1 --input "$tmp/huge.jsonl"
mkdir -p "$tmp/script-folder"
expect 1 "$tmp/script-folder: is a folder, not an input script" -- --headless --data-dir "$tmp" --max-seconds 1 --input "$tmp/script-folder"

# A settings file that is a folder: reported by name, and the match is played with defaults.
mkdir -p "$tmp/odd/settings.json"
expect 0 "$tmp/odd/settings.json: is a folder" -- --headless --data-dir "$tmp/odd" --scene Fight2AI --autoplay --seed 1 --exit-after-match
[ -d "$tmp/odd/settings.json" ] || { echo "FAIL: the settings folder was moved"; fail=1; }

# Corrupt data files: the game plays on with defaults and keeps the unreadable files aside.
mkdir -p "$tmp/corrupt"
head -c 300 /dev/urandom >"$tmp/corrupt/save1.ffr"
printf 'not a stream' >"$tmp/corrupt/stat1.ffr"
echo '{broken' >"$tmp/corrupt/settings.json"
expect 0 'match-result' -- --headless --data-dir "$tmp/corrupt" --scene Fight2AI --autoplay --seed 1 --exit-after-match
for f in save1.ffr stat1.ffr settings.json; do
  [ -f "$tmp/corrupt/$f.unreadable-1" ] || { echo "FAIL: $f was not kept aside"; fail=1; }
done
cmp -s <(head -c 12 "$tmp/corrupt/stat1.ffr.unreadable-1") <(printf 'not a stream') || { echo "FAIL: the kept statistics file changed"; fail=1; }

# No display and no --headless: one line that says so and suggests --headless, a non-zero exit
# (no driver warnings, no window-less game left running).
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 20 "$bin" --data-dir "$tmp" 2>&1); rc=$?
if [ "$rc" != 1 ] || [ "$(wc -l <<<"$out")" != 1 ] || ! grep -q -- '--headless' <<<"$out"; then
  echo "FAIL: without a display -> rc=$rc, output: $out"; fail=1
fi
# A display that does not answer: the same, naming it (SDL would fall back to a window nobody sees).
# XDG_RUNTIME_DIR as a desktop session has it (else the Wayland library complains first).
if [ ! -e /tmp/.X11-unix/X93 ]; then
  mkdir -m 700 "$tmp/xdg"
  out=$(env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR="$tmp/xdg" DISPLAY=:93 timeout 20 "$bin" --data-dir "$tmp" 2>&1); rc=$?
  if [ "$rc" != 1 ] || [ "$(wc -l <<<"$out")" != 1 ] || ! grep -qF -- 'DISPLAY=:93' <<<"$out" || ! grep -q -- '--headless' <<<"$out"; then
    echo "FAIL: with a display that does not answer -> rc=$rc, output: $out"; fail=1
  fi
fi

# A shot template that cannot be made: the match ends at once with a message, and
# --exit-after-match exits (with status 1) instead of waiting for a result that never comes.
mkdir -p "$tmp/copy/bin" "$tmp/copy/share/spinshot"
cp "$bin" "$tmp/copy/bin/spinshot"
cp -r "$(dirname "$0")/../../resources" "$tmp/copy/share/spinshot/resources"
echo '{"components": [{"type": "NoSuchPart"}]}' >"$tmp/copy/share/spinshot/resources/Shots/BlueShot.json"
out=$(timeout 60 "$tmp/copy/bin/spinshot" --headless --data-dir "$tmp/broken" --scene Fight2AI --autoplay --seed 1 --exit-after-match 2>&1)
rc=$?
if [ $rc != 1 ] || ! grep -qF 'the match cannot be played: the shot of planet' <<<"$out" || ! grep -qF 'BlueShot.json' <<<"$out" ||
   grep -q '^match-result' <<<"$out"; then
  echo "FAIL: broken shot template -> rc=$rc, output: $out"; fail=1
fi
exit $fail
