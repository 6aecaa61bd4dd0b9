#!/usr/bin/env bash
# Makes, in WORK_DIR, a 6000 x 4000 picture in every format the program reads
# (a plasma, enlarged, under grain, so that it compresses about as a photo
# does; GIF in 256 colours), and a 24-megapixel HEIC grid of 512 x 512 tiles.
# A picture already there is kept: encoding them all takes minutes.
#   bench/photos.sh WORK_DIR
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mkdir -p "$1"
cd "$1"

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
