#!/usr/bin/env bash
# Bounded libFuzzer runs (fuzz/): the path a picked file takes, then the BMP
# reader alone. Fails on any crash, leak, sanitizer report or hang; the seed
# corpus is read only, new inputs go to scratch directories.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD="$ROOT/build-fuzz"
SECONDS_TO_RUN="${FUZZ_SECONDS:-60}"

CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DRGBSEP_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$BUILD" --parallel "$(nproc)" --target fuzz_picture fuzz_bmp

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$ROOT/cmake/sanitizers/lsan.supp:print_suppressions=0"

# fuzz TARGET SECONDS SEEDS...: one bounded run; new inputs go to $WORK/TARGET.
# 2 GB of RSS leaves room for the largest picture the loader accepts (up to
# 800 MB decoded) beside the sanitizers' own; an input slower than 10 s is a hang.
fuzz() {
  local target=$1 seconds=$2 status=0
  shift 2
  mkdir -p "$WORK/$target"
  "$BUILD/fuzz/$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix="$WORK/$target-" "$WORK/$target" "$@" \
    >"$WORK/$target.log" 2>&1 || status=$?
  echo "$target:"
  grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)|^stat::' "$WORK/$target.log" || true
  if ((status != 0)); then
    echo "$target failed (exit $status):" >&2
    tail -80 "$WORK/$target.log" >&2
    return 1
  fi
}

# The BMP reader is small: a quarter of the time, from the BMP seeds only.
mkdir -p "$WORK/bmp-seeds"
cp "$ROOT"/fuzz/corpus/*.bmp "$WORK/bmp-seeds/"
status=0
fuzz fuzz_picture $((SECONDS_TO_RUN * 3 / 4)) "$ROOT/fuzz/corpus" || status=1
fuzz fuzz_bmp $((SECONDS_TO_RUN / 4)) "$WORK/bmp-seeds" || status=1
exit $status
