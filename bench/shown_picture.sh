#!/usr/bin/env bash
# Makes a 6000 x 4000 picture in every format the program reads (a plasma,
# enlarged, under grain, so that it compresses about as a photo does; GIF in
# 256 colours), and a 24-megapixel HEIC grid of 512 x 512 tiles, then runs
# bench-shown-picture over them all in one process.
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

if [ ! -f photo.png ]; then
  convert -size 1500x1000 plasma:fractal -resize 6000x4000! -attenuate 0.1 +noise Gaussian -depth 8 photo.png
fi
make() { [ -f "$1" ] || convert photo.png "${@:2}" "$1"; }
make baseline.jpg -quality 90
make progressive.jpg -quality 90 -interlace JPEG
make interlaced.png -interlace PNG
make photo.gif -colors 256
make strips.tif -compress lzw
make photo.bmp
make lossy.webp -quality 80
make lossless.webp -define webp:lossless=true
[ -f photo.heic ] || heif-enc -q 50 photo.png -o photo.heic >/dev/null
if [ ! -f grid.heic ]; then
  convert photo.png -crop 512x512+0+0 tile.png
  heif-enc -q 50 tile.png -o tile.heic >/dev/null
  python3 "$ROOT/tests/picture/heif_grid.py" tile.heic grid.heic --columns 12 --rows 8 --width 6000 --height 4000 --repeat
fi
"$BUILD/bench/bench-shown-picture" baseline.jpg progressive.jpg photo.png interlaced.png photo.gif strips.tif \
  photo.bmp lossy.webp lossless.webp photo.heic grid.heic
