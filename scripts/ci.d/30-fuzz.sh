#!/usr/bin/env bash
# A bounded libFuzzer run over the path a picked file takes (fuzz/). Fails on
# any crash, leak, sanitizer report or hang; the seed corpus is read only,
# new inputs go to a scratch directory.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD="$ROOT/build-fuzz"
SECONDS_TO_RUN="${FUZZ_SECONDS:-60}"

CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DRGBSEP_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$BUILD" --parallel "$(nproc)" --target fuzz_picture

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$ROOT/cmake/sanitizers/lsan.supp:print_suppressions=0"
# 2 GB of RSS leaves room for the largest picture the loader accepts (up to
# 800 MB decoded) beside the sanitizers' own; an input slower than 10 s is a hang.
status=0
"$BUILD/fuzz/fuzz_picture" -max_total_time="$SECONDS_TO_RUN" -rss_limit_mb=2048 -timeout=10 \
  -max_len=65536 -print_final_stats=1 -artifact_prefix="$WORK/" "$WORK" "$ROOT/fuzz/corpus" \
  >"$WORK/log" 2>&1 || status=$?
grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)|^stat::' "$WORK/log" || true
if ((status != 0)); then
  echo "fuzz_picture failed (exit $status):" >&2
  tail -80 "$WORK/log" >&2
  exit 1
fi
