#!/usr/bin/env bash
# Every option of --help is in the README's list of options.
set -uo pipefail
bin=$1 readme=$2
fail=0
for opt in $("$bin" --help | grep -o '^  --[a-z-]*'); do
  grep -q -- "^  $opt " "$readme" || { echo "FAIL: README does not document $opt"; fail=1; }
done
exit $fail
