#!/usr/bin/env bash
# Makes, in WORK_DIR, a 6000 x 4000 picture in every format the program reads
# (a plasma, enlarged, under grain, so that it compresses about as a photo
# does; GIF in 256 colours), and a 24-megapixel HEIC grid of 512 x 512 tiles.
# A picture already there is kept: encoding them all takes minutes.
#   COLOUR_BENCH=build-bench/bench/bench-colour-conversion bench/photos.sh WORK_DIR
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

# Photos with the colour profiles phones and cameras embed, each beside its
# twin without one: a camera's JPEG and an export's PNG in Adobe RGB, a
# phone's HEIC grid in Display P3, and at 4000 x 3000 a phone's JPEG and
# HEIC and an AVIF with Display P3's numbers (nclx) instead of a profile.
# COLOUR_BENCH, bench-colour-conversion, writes the Display P3 profile.
ADOBE=/usr/share/color/icc/compatibleWithAdobeRGB1998.icc
[ -f display-p3.icc ] || "$COLOUR_BENCH" --display-p3 display-p3.icc
make adobe.jpg -profile "$ADOBE" -quality 90
make adobe.png -profile "$ADOBE"
[ -f photo-12mp.png ] || convert photo.png -crop 4000x3000+0+0 +repage photo-12mp.png
make12() { [ -f "$1" ] || convert photo-12mp.png "${@:2}" "$1"; }
make12 baseline-12mp.jpg -quality 90
make12 p3-12mp.jpg -profile display-p3.icc -quality 90
[ -f p3-12mp.avif ] || avifenc -s 6 --min 20 --max 30 --cicp 12/13/6 photo-12mp.png p3-12mp.avif >/dev/null
[ -f plain-12mp.avif ] || avifenc -s 6 --min 20 --max 30 --cicp 1/13/6 photo-12mp.png plain-12mp.avif >/dev/null
grid() { # OUT COLUMNS ROWS WIDTH HEIGHT [PROFILE]
  [ -f "$1" ] && return
  if [ -n "${6:-}" ]; then convert tile.png -profile "$6" tile-profiled.png; else cp tile.png tile-profiled.png; fi
  heif-enc -q 50 tile-profiled.png -o tile-profiled.heic >/dev/null
  python3 "$ROOT/tests/picture/heif_grid.py" tile-profiled.heic "$1" --columns "$2" --rows "$3" --width "$4" --height "$5" --repeat
}
grid p3-grid.heic 12 8 6000 4000 display-p3.icc
grid grid-12mp.heic 8 6 4000 3000
grid p3-grid-12mp.heic 8 6 4000 3000 display-p3.icc
