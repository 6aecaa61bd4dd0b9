#!/usr/bin/env bash
# Renders the PNG sizes of the icon from its SVG. Run it after editing the SVG
# and commit the results, so building never needs a renderer.
# Needs rsvg-convert (Debian: librsvg2-bin).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
name=io.github.rgbseparation.RgbSeparation
for size in 16 32 48 64 128 256; do
  mkdir -p "hicolor/${size}x${size}/apps"
  rsvg-convert --width "$size" --height "$size" --format png \
    --output "hicolor/${size}x${size}/apps/$name.png" "$name.svg"
done
