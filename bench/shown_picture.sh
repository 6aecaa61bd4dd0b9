#!/usr/bin/env bash
# Runs bench-shown-picture in one process over the 6000 x 4000 pictures that
# bench/photos.sh makes, in every format the program reads.
#   bench/shown_picture.sh BUILD_DIR [WORK_DIR]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$(cd "$1" && pwd)"
if [ $# -ge 2 ]; then
  WORK="$2"  # kept, so that a later run need not make the pictures again
  mkdir -p "$WORK"
else
  WORK="$(mktemp -d)"
  trap 'rm -rf "$WORK"' EXIT
fi
cd "$WORK"

cmake --build "$BUILD" --target bench-colour-conversion >/dev/null
COLOUR_BENCH="$BUILD/bench/bench-colour-conversion" "$ROOT/bench/photos.sh" "$WORK"
"$BUILD/bench/bench-shown-picture" baseline.jpg progressive.jpg photo.png interlaced.png photo.gif strips.tif \
  photo.bmp lossy.webp lossless.webp photo.heic grid.heic
