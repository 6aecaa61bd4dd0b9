#!/usr/bin/env bash
# Builds the benchmark programs into build-bench/ (Release) and prints each
# figure beside the floor measured in the same run, under a private Xvfb.
# RUNS sets the repetitions behind every median (default 30).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build-bench"
BIN="$BUILD/bench"
RUNS="${RUNS:-30}"

"$ROOT/bench/needs.sh" hyperfine xvfb imagemagick libjpeg-turbo-progs build-essential cmake ninja-build \
  qt6-base-dev fonts-ipafont-gothic jq libheif-examples libavif-bin libvips-tools

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRGBSEP_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$BUILD" --parallel "$(nproc)" \
  --target bench-bare-window bench-captions-window bench-form1-start bench-handlers bench-decode-floor \
  bench-peak-rss bench-tiff-input bench-shown-picture >/dev/null

# Debian's own binary: a convert earlier on PATH may be a wrapper whose start-up
# would slow the floor down and flatter the program.
CONVERT=/usr/bin/convert-im6.q16
[[ -x $CONVERT ]] || CONVERT=/usr/bin/convert

WORK="$(mktemp -d)"
XVFB_PID=""
cleanup() {
  [[ -n $XVFB_PID ]] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
XVFB_PID=$!
for _ in $(seq 100); do [[ -s $WORK/display ]] && break; sleep 0.05; done
[[ -s $WORK/display ]] || { cat "$WORK/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$WORK/display")" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS

cp "$ROOT/resources/nebula.jpg" "$WORK/in.jpg"
"$CONVERT" "$WORK/in.jpg" -separate "$WORK/plane_%d.png"
# Made once and kept: drawing it takes seconds. Noise keeps the decoder busy
# the way a photograph does.
BIG="$BUILD/bench/big-8000x6000.jpg"
if [[ ! -s $BIG ]]; then
  echo "Drawing the 8000 x 6000 test picture..." >&2
  "$CONVERT" -size 8000x6000 -define gradient:angle=45 gradient:'#102040-#f0a060' \
    -attenuate 0.3 +noise Uniform -interlace none -quality 85 "$BIG.tmp.jpg"
  mv "$BIG.tmp.jpg" "$BIG"
fi

# The progressive case, as "save for web" writes a photo: 24 megapixels, full
# colour resolution (4:4:4), made once and kept. Gaussian noise makes it about
# as large as a photograph of that size (4 MB).
PROGRESSIVE="$BUILD/bench/progressive-6000x4000.jpg"
if [[ ! -s $PROGRESSIVE ]]; then
  echo "Drawing the 6000 x 4000 progressive test picture..." >&2
  "$CONVERT" -size 6000x4000 -define gradient:angle=45 gradient:'#102040-#f0a060' \
    -attenuate 0.3 +noise Gaussian "$PROGRESSIVE.ppm"
  cjpeg -progressive -sample 1x1 -quality 85 -outfile "$PROGRESSIVE.tmp.jpg" "$PROGRESSIVE.ppm"
  rm "$PROGRESSIVE.ppm"
  mv "$PROGRESSIVE.tmp.jpg" "$PROGRESSIVE"
fi

# The streamed-PNG case: 100 megapixels, not interlaced, made once and kept.
BIGPNG="$BUILD/bench/big-10000x10000.png"
if [[ ! -s $BIGPNG ]]; then
  echo "Writing the 10 000 x 10 000 test PNG..." >&2
  python3 "$ROOT/bench/big_png.py" 10000 10000 "$BIGPNG"
fi

# The strip-TIFF case, made once and kept.
BIG_TIFF="$BUILD/bench/big-10000x10000.tif"
if [[ ! -s $BIG_TIFF ]]; then
  echo "Writing the 10 000 x 10 000 test TIFF..." >&2
  "$BIN/bench-tiff-input" make "$BIG_TIFF.tmp.tif"
  mv "$BIG_TIFF.tmp.tif" "$BIG_TIFF"
fi

# Median wall time in ms of whole processes, by hyperfine.
process_ms() {
  local json="$WORK/hf.json"
  (cd "$WORK" && hyperfine -N --warmup 5 --runs "$RUNS" --export-json "$json" "$@" >/dev/null 2>&1)
  jq -r '.results[0].median * 1000' "$json"
}
# Median wall times in ms of whole processes, one per command on one line,
# measured in alternating rounds so that load from elsewhere falls on all alike.
paired_ms() {
  local rounds=5 per=$(( (RUNS + 4) / 5 )) i
  for i in $(seq 0 $(($# - 1))); do : >"$WORK/times.$i"; done
  for _ in $(seq "$rounds"); do
    (cd "$WORK" && hyperfine -N --warmup 2 --runs "$per" --export-json "$WORK/hf.json" "$@" >/dev/null 2>&1)
    for i in $(seq 0 $(($# - 1))); do jq -r ".results[$i].times[]" "$WORK/hf.json" >>"$WORK/times.$i"; done
  done
  for i in $(seq 0 $(($# - 1))); do
    sort -g "$WORK/times.$i" | awk '{ v[NR] = $1 } END { printf "%s ", v[int((NR + 1) / 2)] * 1000 }'
  done
  echo
}
# The line "key value" printed by a bench program.
field() { awk -v k="$1" '$1 == k { print $2 }'; }

echo "Measuring start-up..." >&2
read -r start_app start_captions start_bare < <(paired_ms "$BIN/bench-form1-start" "$BIN/bench-captions-window" \
  "$BIN/bench-bare-window")
rss_bare=$("$BIN/bench-peak-rss" "$RUNS" "$BIN/bench-bare-window")
rss_captions=$("$BIN/bench-peak-rss" "$RUNS" "$BIN/bench-captions-window")
rss_app=$("$BIN/bench-peak-rss" "$RUNS" "$BIN/bench-form1-start")

echo "Measuring separation and composition..." >&2
sep_floor=$(process_ms "$CONVERT in.jpg -separate sep_%d.png")
sep_out=$("$BIN/bench-handlers" separate "$RUNS")
comb_floor=$(process_ms "$CONVERT plane_0.png plane_1.png plane_2.png -combine combined.png")
comb_out=$("$BIN/bench-handlers" compose "$RUNS" 150 80 420)

echo "Measuring picture input..." >&2
input_runs=$(( RUNS < 10 ? RUNS : 10 ))
decode_out=$("$BIN/bench-decode-floor" "$BIG" "$input_runs")
input_out=$("$BIN/bench-handlers" input "$BIG" "$input_runs")
png_decode_out=$("$BIN/bench-decode-floor" "$BIGPNG" "$input_runs")
png_input_out=$("$BIN/bench-handlers" input "$BIGPNG" "$input_runs")
tiff_out=$("$BIN/bench-tiff-input" "$BIG_TIFF" "$input_runs")
# djpeg decodes the whole picture into a file nobody keeps; its growth is its
# peak beside its own peak for the small picture.
progressive_out=$("$BIN/bench-handlers" input "$PROGRESSIVE" "$input_runs")
djpeg_ms=$(process_ms "djpeg -outfile /dev/null $PROGRESSIVE")
djpeg_growth=$(( $("$BIN/bench-peak-rss" "$input_runs" djpeg -outfile /dev/null "$PROGRESSIVE") \
                 - $("$BIN/bench-peak-rss" "$input_runs" djpeg -outfile /dev/null "$WORK/in.jpg") ))

echo "Soaking image input..." >&2
# Good and refused files in turn, and a cancelled dialog; the dialog stays open
# long enough to list its folder, as it does for a person.
head -c 1500 "$WORK/in.jpg" >"$WORK/cut.jpg"
echo "not a picture" >"$WORK/text.jpg"
soak_inputs=$(( RUNS < 30 ? 100 : RUNS * 10 / 3 ))
soak_out=$("$BIN/bench-handlers" soak "$soak_inputs" 300 "$WORK/in.jpg" "$WORK/text.jpg" \
  "$WORK/plane_0.png" "$WORK/cut.jpg" -)

mib() { awk -v k="$1" 'BEGIN { print k / 1024 }'; }
# figure | floor | limit | unit | name | floor name; a limit of "–" marks a
# line shown for comparison only
rows=(
  "$start_app|$start_captions|1.05|ms|start to first paint, whole process, warm|bare window, same captions and font"
  "$start_app|$start_bare|–|ms|the same start|bare QWidget+QLabel window"
  "$(mib "$rss_app")|$(mib "$rss_captions")|1.05|MiB|peak memory of that start|bare window, same captions and font"
  "$(mib "$rss_app")|$(mib "$rss_bare")|–|MiB|the same peak memory|bare QWidget+QLabel window"
  "$(field separate_ms <<<"$sep_out")|$sep_floor|0.2|ms|separation of the built-in picture, click to \"Complete !\" asked for|convert -separate"
  "$(field compose_ms <<<"$comb_out")|$comb_floor|0.2|ms|composition at 150/80/420 %, click to \"Complete !\" asked for|convert -combine"
  "$(field input_ms <<<"$input_out")|$(field decode_ms <<<"$decode_out")|0.1|ms|8000x6000 JPEG chosen in image input, to shown|full Qt decode, allocation limit raised"
  "$(field input_ms <<<"$png_input_out")|$(field decode_ms <<<"$png_decode_out")|0.05|ms|10000x10000 PNG (not interlaced) chosen in image input, to shown|full Qt decode, allocation limit raised"
  "$(field shown_ms <<<"$tiff_out")|$(field whole_ms <<<"$tiff_out")|0.05|ms|10000x10000 LZW strip TIFF chosen, to shown|libtiff TIFFReadRGBAImage of the whole picture"
  "$(field input_ms <<<"$progressive_out")|$djpeg_ms|1.0|ms|6000x4000 progressive JPEG (4:4:4) chosen in image input, to shown|djpeg of the same file, whole process"
  "$(mib "$(field input_growth_kib <<<"$progressive_out")")|$(mib "$djpeg_growth")|1.0|MiB|peak memory growth of that progressive JPEG input|djpeg's peak beside its peak for a small JPEG"
)

echo
echo "| figure | measured | floor | ratio | goal | met |"
echo "|---|---|---|---|---|---|"
for row in "${rows[@]}"; do
  IFS='|' read -r value floor limit unit name floor_name <<<"$row"
  awk -v v="$value" -v f="$floor" -v l="$limit" -v u="$unit" -v n="$name" -v fn="$floor_name" 'BEGIN {
    r = v / f
    if (l == "–")
      printf "| %s | %.2f %s | %.2f %s (%s) | %.3f | – | – |\n", n, v, u, f, u, fn, r
    else
      printf "| %s | %.2f %s | %.2f %s (%s) | %.3f | ≤ %s × | %s |\n", n, v, u, f, u, fn, r, l, (r <= l ? "yes" : "NO")
  }'
done
growth=$(field input_growth_kib <<<"$input_out")
awk -v g="$growth" -v f="$(field decode_growth_kib <<<"$decode_out")" 'BEGIN {
  printf "| peak memory growth of the JPEG input | %.2f MiB | %.2f MiB (full Qt decode) | – | ≤ 10 MiB | %s |\n",
         g / 1024, f / 1024, (g / 1024 <= 10 ? "yes" : "NO")
}'
awk -v g="$(field input_growth_kib <<<"$png_input_out")" -v f="$(field decode_growth_kib <<<"$png_decode_out")" 'BEGIN {
  printf "| peak memory growth of the PNG input | %.2f MiB | %.2f MiB (full Qt decode) | – | ≤ 32 MiB | %s |\n",
         g / 1024, f / 1024, (g / 1024 <= 32 ? "yes" : "NO")
}'
awk -v g="$(field shown_growth_kib <<<"$tiff_out")" -v f="$(field whole_growth_kib <<<"$tiff_out")" 'BEGIN {
  printf "| peak memory growth of that TIFF input | %.2f MiB | %.2f MiB (whole libtiff decode) | – | ≤ 32 MiB | %s |\n",
         g / 1024, f / 1024, (g / 1024 <= 32 ? "yes" : "NO")
}'
awk -v r="$(field soak_rss_kib_per_100 <<<"$soak_out")" -v h="$(field soak_heap_kib_per_100 <<<"$soak_out")" \
    -v n="$soak_inputs" 'BEGIN {
  printf "| memory growth per 100 image inputs through the file dialog, over %d after %d | %.2f MiB resident, %.2f MiB heap | – | – | < 1 MiB | %s |\n",
         n, n, r / 1024, h / 1024, (r < 1024 && h < 1024 ? "yes" : "NO")
}'
echo
echo "Medians of $RUNS runs ($input_runs for picture input); Qt $(qtpaths6 --qt-version 2>/dev/null || echo 6)," \
     "$(nproc) cores, Xvfb. Message box shown $(field separate_shown_ms <<<"$sep_out") ms after the separation click," \
     "$(field compose_shown_ms <<<"$comb_out") ms after the composition click."

echo
echo "HEIC and AVIF that libheif decodes whole, beside the formats' own tools:"
RUNS="$input_runs" "$ROOT/bench/heif_input.sh" "$BUILD"

echo
# Kept: encoding them takes minutes.
PHOTOS="$BIN/photos-6000x4000"
echo "Moving the shown part over 6000 x 4000 pictures (docs/limits.md, \"What a shown picture keeps\"):"
"$ROOT/bench/shown_picture.sh" "$BUILD" "$PHOTOS"

echo
echo "Zooming the same pictures:"
RUNS="$input_runs" "$ROOT/bench/zoom.sh" "$BUILD" "$PHOTOS"
