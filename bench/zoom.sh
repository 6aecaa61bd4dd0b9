#!/usr/bin/env bash
# Zooming the pictures of bench/photos.sh in the formats photos come in,
# 6000 x 4000 and 4000 x 3000, with colour profiles and without, in the
# 181 x 149 source box:
#  - a fit of a file not yet opened: bench-open-to-fit, a whole process until
#    the fitted picture is shown, beside vipsthumbnail making a thumbnail of
#    that size into a PNG, the two run in turn (bench-alternate); wall time
#    and peak resident memory, medians of RUNS, with what the picture keeps
#    once its whole is at hand (plus the box-sized result) beside the peaks;
#  - each zoom step once the whole is at hand (bench-zoom-steps), from own
#    size out to fit, in to 16:1 and out to fit again, medians of RUNS passes.
# run.sh calls it with its build and its pictures; on its own:
#   bench/zoom.sh [BUILD_DIR [PICTURES_DIR]], RUNS repetitions (default 5);
# the pictures are made once and kept, by default in BUILD_DIR/bench.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$ROOT/build-bench}"
BIN="$BUILD/bench"
PHOTOS="${2:-$BIN/photos-6000x4000}"
RUNS="${RUNS:-5}"

"$ROOT/bench/needs.sh" imagemagick libheif-examples libvips-tools
[[ -f $BUILD/CMakeCache.txt ]] ||
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRGBSEP_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$BUILD" --target bench-alternate bench-open-to-fit bench-zoom-steps bench-colour-conversion >/dev/null
COLOUR_BENCH="$BIN/bench-colour-conversion" "$ROOT/bench/photos.sh" "$PHOTOS"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

files=(baseline.jpg progressive.jpg photo.png strips.tif lossy.webp lossless.webp photo.heic
       adobe.jpg adobe.png grid.heic p3-grid.heic
       baseline-12mp.jpg p3-12mp.jpg grid-12mp.heic p3-grid-12mp.heic plain-12mp.avif p3-12mp.avif)
names=("baseline JPEG" "progressive JPEG" "PNG" "LZW TIFF" "lossy WebP" "lossless WebP" "HEIC"
       "JPEG, Adobe RGB" "PNG, Adobe RGB" "HEIC grid" "HEIC grid, Display P3"
       "12 MP JPEG" "12 MP JPEG, Display P3" "12 MP HEIC grid" "12 MP HEIC grid, Display P3"
       "12 MP AVIF" "12 MP AVIF, Display P3 (nclx)")
field() { awk -v k="$1" '$1 == k { print $2 }' "$2"; }

# The step-by-step table has the photos whose steps are the first one's
# (those of its size); every photo has a column in the summary below it.
stepped=()
for i in "${!files[@]}"; do
  echo "Zooming ${files[i]}..." >&2
  "$BIN/bench-zoom-steps" "$PHOTOS/${files[i]}" "$RUNS" >"$WORK/steps.$i"
  awk '$1 == "step" { print $2 }' "$WORK/steps.$i" >"$WORK/labels.$i"
  if cmp -s "$WORK/labels.0" "$WORK/labels.$i"; then stepped+=("$i"); fi
done

echo "| picture | to fit: program, vipsthumbnail | ratio | peak memory: program, vipsthumbnail | ratio | kept once whole | kept + 181 x 149 result |"
echo "|---|---|---|---|---|---|---|"
for i in "${!files[@]}"; do
  echo "Fitting ${files[i]}..." >&2
  file="$PHOTOS/${files[i]}"
  out=$("$BIN/bench-alternate" "$RUNS" "$BIN/bench-open-to-fit" "$file" \
        -- /usr/bin/vipsthumbnail -s 181x149 --export-profile srgb "$file" -o "$WORK/thumbnail.png")
  {
    read -r ms peak
    read -r vips_ms vips_peak
  } <<<"$out"
  kept=$(field kept_bytes "$WORK/steps.$i")
  awk -v n="${names[i]}" -v t="$ms" -v vt="$vips_ms" -v p="$peak" -v vp="$vips_peak" -v k="$kept" 'BEGIN {
    printf "| %s | %.0f ms, %.0f ms | %.2f | %.1f MiB, %.1f MiB | %.2f | %.1f MiB | %.1f MiB |\n",
           n, t, vt, t / vt, p / 1024, vp / 1024, p / vp, k / 1048576, (k + 181 * 149 * 4) / 1048576
  }'
done

echo
header="| step |" rule="|---|"
for i in "${stepped[@]}"; do header+=" ${names[i]} |" rule+="---|"; done
echo "$header"
echo "$rule"
columns=("$WORK/labels.0")
for i in "${stepped[@]}"; do
  awk '$1 == "step" { printf "%.2f\n", $3 }' "$WORK/steps.$i" >"$WORK/times.$i"
  columns+=("$WORK/times.$i")
done
paste "${columns[@]}" | awk -F'\t' '{ line = "| " $1 " |"; for (c = 2; c <= NF; ++c) line = line " " $c " |"; print line }'
echo
header="| every photo |" rule="|---|"
for name in "${names[@]}"; do header+=" $name |" rule+="---|"; done
echo "$header"
echo "$rule"
keys=(steps_median_ms steps_max_ms open_ms whole_ms)
titles=("median of the steps" "largest step" "open, to the corner shown" "open, to the whole at hand")
for k in "${!keys[@]}"; do
  line="| ${titles[k]} |"
  for i in "${!files[@]}"; do line+=" $(awk -v v="$(field "${keys[k]}" "$WORK/steps.$i")" 'BEGIN { printf "%.2f", v }') |"; done
  echo "$line"
done
echo
echo "Medians of $RUNS runs, the fits' in turn with vipsthumbnail $(dpkg-query -W -f='${Version}' libvips-tools);" \
     "steps in ms, from the call to the part shown, medians of $RUNS passes in one process. $(nproc) cores."
