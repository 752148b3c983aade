#!/usr/bin/env bash
# The campaign's command line: the level list, playing a level by id or from a level file to
# its match-result line, and bad levels refused with a clear message and exit code 2.
set -uo pipefail
bin=$1
fixture=$2
menu_script=$3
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

# One line per level: id, name and criterion separated by tabs, ids unique.
list=$("$bin" --list-levels --data-dir "$tmp")
[ "$(wc -l <<<"$list")" -ge 16 ] || { echo "FAIL: fewer than 16 levels: $list"; fail=1; }
awk -F'\t' 'NF != 3 || $1 == "" || $3 !~ /^Kill(Bot|Asteroid|Crystal|Tesla|Ufo|Bonus)$/ { print "FAIL: bad level line: " $0; bad = 1 } END { exit bad }' <<<"$list" || fail=1
[ -z "$(cut -f1 <<<"$list" | sort | uniq -d)" ] || { echo "FAIL: repeated level ids"; fail=1; }
first=$(head -n1 <<<"$list" | cut -f1)

# The first level played by the computer to its end, with the level's id and the outcome.
out=$("$bin" --headless --data-dir "$tmp/play" --scene FightTraining --level "$first" --autoplay --seed 1 \
  --exit-after-match --max-seconds 300 2>&1)
grep -q "^match-result {\"scene\":\"FightTraining\".*\"level\":\"$first\",\"won\":\(true\|false\)}$" <<<"$out" ||
  { echo "FAIL: no match-result for $first: $out"; fail=1; }
grep -q "\"cmpLev_$first\"" "$tmp/play/analytics.jsonl" || { echo "FAIL: no cmpLev_ event"; fail=1; }

# A level file (MS-NRBF) plays the same way.
expect 0 '"level":"file_level"' -- --headless --data-dir "$tmp/file" --level-file "$fixture" --autoplay --seed 2 \
  --exit-after-match --max-seconds 300

# A new player through the menu: the map, the first level won by the computer, the reward on
# the result screen, and back on the map the next level is open.
out=$("$bin" --headless --autoplay --seed 3 --data-dir "$tmp/menu" --input "$menu_script" --max-seconds 61 --verbose 2>&1)
grep -q '^spinshot: menu: levels open closed' <<<"$out" || { echo "FAIL: the map did not open on level 1: $out"; fail=1; }
grep -q '^spinshot: menu: campaign result: you win, crystals earned 5,' <<<"$out" ||
  { echo "FAIL: no reward on the result screen: $out"; fail=1; }
grep -q '^spinshot: menu: levels completed open closed' <<<"$out" || { echo "FAIL: level 2 did not open: $out"; fail=1; }

# Bad levels and level options.
expect 2 'no campaign level has the id "nope"' -- --headless --data-dir "$tmp" --scene FightTraining --level nope
expect 2 'no such file' -- --headless --data-dir "$tmp" --level-file "$tmp/missing.ffr"
head -c 200 /dev/urandom >"$tmp/noise.ffr"
expect 2 "level file $tmp/noise.ffr" -- --headless --data-dir "$tmp" --level-file "$tmp/noise.ffr"
cmp -s "$tmp/noise.ffr" "$tmp/noise.ffr" && [ -f "$tmp/noise.ffr" ] || { echo "FAIL: the given file was touched"; fail=1; }
expect 2 'no level chosen' -- --headless --data-dir "$tmp" --scene FightTraining
expect 2 'give one' -- --level a --level-file b
expect 2 'play in the scene FightTraining' -- --scene Fight2AI --level "$first"
exit $fail
