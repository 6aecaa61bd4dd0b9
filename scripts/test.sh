#!/usr/bin/env bash
# Set up, build and run every test: the unit, widget and window tests through
# CTest, then each further stage in scripts/ci.d in name order.
set -euo pipefail
WITH_TESTS=1
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
(cd "$BUILD_DIR" && ctest --output-on-failure --timeout 600)
stages=1
for stage in "$ROOT"/scripts/ci.d/*.sh; do
  [[ -e "$stage" ]] || continue
  echo "== $(basename "$stage")"
  bash "$stage"
  stages=$((stages + 1))
done
# Any failure has stopped the run above, so reaching here means all passed.
echo "stages: $stages passed, 0 failed"
