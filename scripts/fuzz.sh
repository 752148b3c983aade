#!/bin/sh
# Builds a libFuzzer target with clang and runs it: nrbf_fuzz (the save reader) by default,
# protocol_fuzz (the room service's message parser) with TARGET=protocol, web_path_fuzz (the
# WebSocket port's request-target mapping) with TARGET=web_path.
# Usage: [TARGET=nrbf|protocol|web_path] scripts/fuzz.sh [seconds] [extra libFuzzer flags...]
# Environment: BUILD_DIR (default build-fuzz), JOBS (parallel fuzz jobs, default 1).
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
SECONDS_TO_RUN=${1:-60}
[ $# -gt 0 ] && shift
BUILD_DIR=${BUILD_DIR:-$ROOT/build-fuzz}
JOBS=${JOBS:-1}
TARGET=${TARGET:-nrbf}
case $TARGET in nrbf|protocol|web_path) ;; *) echo "TARGET is nrbf, protocol or web_path" >&2; exit 2 ;; esac
CORPUS=$ROOT/fuzz/corpus/$TARGET

command -v clang++ >/dev/null 2>&1 || CXX_CLANG=clang++-14
CXX_CLANG=${CXX_CLANG:-clang++}
C_CLANG=$(echo "$CXX_CLANG" | sed 's/clang++/clang/')

cmake -S "$ROOT" -B "$BUILD_DIR" -DSPINSHOT_FUZZ=ON -DSPINSHOT_BENCH=OFF -DSPINSHOT_TESTS=OFF \
  -DCMAKE_C_COMPILER="$C_CLANG" -DCMAKE_CXX_COMPILER="$CXX_CLANG" >/dev/null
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
# libFuzzer writes its per-job logs (fuzz-N.log) into the working folder.
cd "$BUILD_DIR"
# shellcheck disable=SC2086
DICT=""
[ -f "$ROOT/fuzz/$TARGET.dict" ] && DICT="-dict=$ROOT/fuzz/$TARGET.dict"
exec "$BUILD_DIR/fuzz/${TARGET}_fuzz" "$WORK" "$CORPUS" $DICT \
  -max_total_time="$SECONDS_TO_RUN" $PARALLEL \
  -artifact_prefix="$ARTIFACTS/" -print_final_stats=1 "$@"
