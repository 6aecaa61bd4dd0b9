#!/usr/bin/env bash
# Draws the built-in picture: an orange-red hourglass of rings round a bright
# cyan-white centre on a black sky with a few stars. Writes nebula.jpg beside
# this script as a baseline JFIF 1.01 JPEG at 100 dots per inch.
# Needs ImageMagick 6 (Debian's imagemagick package).
set -euo pipefail
cd "$(dirname "$0")"

convert -size 186x167 xc:black \
  -fill none -strokewidth 5 -stroke '#d8401c' \
  -draw "ellipse 93,83 34,58 0,360" \
  -stroke '#f07a2a' -strokewidth 3 \
  -draw "ellipse 93,83 22,44 0,360" \
  -stroke '#b02810' -strokewidth 2 \
  -draw "ellipse 93,83 46,70 20,160" -draw "ellipse 93,83 46,70 200,340" \
  -blur 0x1.6 \
  \( -size 186x167 xc:black -fill '#9ff6ff' -draw "circle 93,83 93,97" -blur 0x5 \) \
  -compose screen -composite \
  \( -size 186x167 xc:black -fill white -draw "circle 93,83 93,88" -blur 0x1.5 \) \
  -compose screen -composite \
  -fill white -stroke none \
  -draw "point 12,20" -draw "point 160,14" -draw "point 30,140" -draw "point 171,120" \
  -draw "point 150,60" -draw "point 20,90" -draw "point 120,155" -draw "point 60,10" \
  -strip -interlace none -sampling-factor 2x2 -quality 80 \
  -units PixelsPerInch -density 100 \
  jpeg:nebula.jpg
