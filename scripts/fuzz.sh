#!/bin/sh
# Builds a libFuzzer target with clang and runs it: nrbf_fuzz (the save reader) by default,
# protocol_fuzz (the room service's message parser) with TARGET=protocol, web_path_fuzz (the
# WebSocket port's request-target mapping) with TARGET=web_path.
# Usage: [TARGET=nrbf|protocol|web_path] scripts/fuzz.sh [seconds] [extra libFuzzer flags...]
#        scripts/fuzz.sh --check   builds every target and runs each over its seed corpus once
#                                  (what the test script does, so the targets cannot rot)
# Environment: BUILD_DIR (default build-fuzz), JOBS (parallel fuzz jobs, default 1).
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build-fuzz}
command -v clang++ >/dev/null 2>&1 || CXX_CLANG=clang++-14
CXX_CLANG=${CXX_CLANG:-clang++}
C_CLANG=$(echo "$CXX_CLANG" | sed 's/clang++/clang/')

configure() {
  cmake -S "$ROOT" -B "$BUILD_DIR" -DSPINSHOT_FUZZ=ON -DSPINSHOT_BENCH=OFF -DSPINSHOT_TESTS=OFF \
    -DCMAKE_C_COMPILER="$C_CLANG" -DCMAKE_CXX_COMPILER="$CXX_CLANG" >/dev/null
}
# The largest input worth trying: the save reader's own cap (readWholeFile's default, 8 MiB).
max_len() { [ "$1" = nrbf ] && echo 8388608 || echo 4096; }

if [ "${1:-}" = "--check" ]; then
  configure
  cmake --build "$BUILD_DIR" --target nrbf_fuzz protocol_fuzz web_path_fuzz -j"${BUILD_JOBS:-4}"
  for t in nrbf protocol web_path; do
    "$BUILD_DIR/fuzz/${t}_fuzz" -runs=0 -max_len="$(max_len $t)" "$ROOT/fuzz/corpus/$t" 2>&1 | tail -1
  done
  exit 0
fi

SECONDS_TO_RUN=${1:-60}
[ $# -gt 0 ] && shift
JOBS=${JOBS:-1}
TARGET=${TARGET:-nrbf}
case $TARGET in nrbf|protocol|web_path) ;; *) echo "TARGET is nrbf, protocol or web_path" >&2; exit 2 ;; esac
CORPUS=$ROOT/fuzz/corpus/$TARGET

configure
cmake --build "$BUILD_DIR" --target "${TARGET}_fuzz" "${TARGET}_seeds" -j"${BUILD_JOBS:-4}"

mkdir -p "$CORPUS"
if [ -z "$(ls -A "$CORPUS")" ] && [ "$TARGET" != web_path ]; then
  "$BUILD_DIR/fuzz/${TARGET}_seeds" "$CORPUS"
fi

# New inputs go to a work folder so the committed seed corpus stays small.
WORK=$BUILD_DIR/fuzz-work-$TARGET
ARTIFACTS=$BUILD_DIR/fuzz-artifacts
mkdir -p "$WORK" "$ARTIFACTS"
PARALLEL=""
[ "$JOBS" -gt 1 ] && PARALLEL="-jobs=$JOBS -workers=$JOBS"
# libFuzzer writes its per-job logs (fuzz-N.log) into the working folder: one per target, so
# two targets fuzzed at once do not write into each other's logs.
LOGS=$BUILD_DIR/fuzz-logs-$TARGET
mkdir -p "$LOGS"
cd "$LOGS"
DICT=""
[ -f "$ROOT/fuzz/$TARGET.dict" ] && DICT="-dict=$ROOT/fuzz/$TARGET.dict"
# shellcheck disable=SC2086
exec "$BUILD_DIR/fuzz/${TARGET}_fuzz" "$WORK" "$CORPUS" $DICT \
  -max_len="$(max_len "$TARGET")" -max_total_time="$SECONDS_TO_RUN" $PARALLEL \
  -artifact_prefix="$ARTIFACTS/" -print_final_stats=1 "$@"
