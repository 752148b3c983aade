#!/bin/sh
# Builds the libFuzzer target nrbf_fuzz with clang and runs it.
# Usage: scripts/fuzz.sh [seconds] [extra libFuzzer flags...]
# Environment: BUILD_DIR (default build-fuzz), JOBS (parallel fuzz jobs, default 1).
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
SECONDS_TO_RUN=${1:-60}
[ $# -gt 0 ] && shift
BUILD_DIR=${BUILD_DIR:-$ROOT/build-fuzz}
JOBS=${JOBS:-1}
CORPUS=$ROOT/fuzz/corpus/nrbf

command -v clang++ >/dev/null 2>&1 || CXX_CLANG=clang++-14
CXX_CLANG=${CXX_CLANG:-clang++}
C_CLANG=$(echo "$CXX_CLANG" | sed 's/clang++/clang/')

cmake -S "$ROOT" -B "$BUILD_DIR" -DSPINSHOT_FUZZ=ON -DSPINSHOT_BENCH=OFF -DSPINSHOT_TESTS=OFF \
  -DCMAKE_C_COMPILER="$C_CLANG" -DCMAKE_CXX_COMPILER="$CXX_CLANG" >/dev/null
cmake --build "$BUILD_DIR" --target nrbf_fuzz nrbf_seeds -j"$(nproc)"

mkdir -p "$CORPUS"
if [ -z "$(ls -A "$CORPUS")" ]; then
  "$BUILD_DIR/fuzz/nrbf_seeds" "$CORPUS"
fi

# New inputs go to a work folder so the committed seed corpus stays small.
WORK=$BUILD_DIR/fuzz-work
ARTIFACTS=$BUILD_DIR/fuzz-artifacts
mkdir -p "$WORK" "$ARTIFACTS"
PARALLEL=""
[ "$JOBS" -gt 1 ] && PARALLEL="-jobs=$JOBS -workers=$JOBS"
# libFuzzer writes its per-job logs (fuzz-N.log) into the working folder.
cd "$BUILD_DIR"
# shellcheck disable=SC2086
exec "$BUILD_DIR/fuzz/nrbf_fuzz" "$WORK" "$CORPUS" -dict="$ROOT/fuzz/nrbf.dict" \
  -max_total_time="$SECONDS_TO_RUN" $PARALLEL \
  -artifact_prefix="$ARTIFACTS/" -print_final_stats=1 "$@"
