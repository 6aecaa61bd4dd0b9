#!/usr/bin/env bash
# Loading good, bad and cut-off files of every accepted format must never read
# memory that nothing wrote: Qt's BMP reader leaves the pixels a file does not
# give unwritten, which sanitizers do not see and valgrind does.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"

QT_QPA_PLATFORM=offscreen valgrind --quiet --error-exitcode=3 \
  "$BUILD_DIR/tests/controls/tst_pictureloader" loads_each_format refuses_bad_files truncated_files
