#!/usr/bin/env bash
# 12-megapixel HEIC and AVIF pictures that are not grids, which libheif
# decodes whole: picture input, to shown, beside the formats' own tools
# (heif-convert, and avifdec for AVIF) decoding the same files in the same run.
# Memory is peak growth: the program's over its resident size before the
# read, a tool's as its peak for that file less its peak for a 16 x 16 one of
# the same kind (the libraries it loads). The program's is taken both ways:
# over repeated reads in one process, as pictures are opened one after
# another (the decoder's bookkeeping then mostly reuses memory the previous
# read gave back), and as the tools are measured, the first read in a fresh
# process less the first read of the 16 x 16 file. run.sh calls it with its
# build; on its own: bench/heif_input.sh [BUILD_DIR], RUNS repetitions
# (default 5).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$ROOT/build-bench}"
BIN="$BUILD/bench"
RUNS="${RUNS:-5}"

[[ -f $BUILD/CMakeCache.txt ]] ||
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRGBSEP_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$BUILD" --target bench-picture-input bench-peak-rss bench-heif-together >/dev/null

CONVERT=/usr/bin/convert-im6.q16
[[ -x $CONVERT ]] || CONVERT=/usr/bin/convert
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$BIN"

# Made once and kept: encoding them takes minutes. A smooth gradient under
# grain, as a photograph keeps the decoder busy.
PHOTO="$BIN/photo-4000x3000.png"
if [[ ! -s $PHOTO ]]; then
  echo "Drawing the 4000 x 3000 picture..." >&2
  "$CONVERT" -size 4000x3000 -define gradient:angle=45 gradient:'#203060-#e0a070' -attenuate 0.15 \
    +noise Gaussian -depth 16 "$PHOTO.tmp.png"
  mv "$PHOTO.tmp.png" "$PHOTO"
fi
PHOTO8="$BIN/photo-4000x3000-8bit.png"
[[ -s $PHOTO8 ]] || "$CONVERT" "$PHOTO" -depth 8 "$PHOTO8"
# With alpha, premultiplied, for a picture libheif decodes itself.
PHOTO8A="$BIN/photo-4000x3000-8bit-alpha.png"
[[ -s $PHOTO8A ]] || "$CONVERT" "$PHOTO8" -alpha set -channel A -evaluate set 60% +channel "$PHOTO8A"
"$CONVERT" "$PHOTO" -resize 16x16! "$WORK/tiny.png"
"$CONVERT" "$PHOTO8" -resize 16x16! "$WORK/tiny8.png"
"$CONVERT" "$PHOTO8A" -resize 16x16! "$WORK/tiny8a.png"
encode() {  # name input tiny-input encoder-command... (the input and output are appended)
  local name=$1 photo=$2 tiny=$3 out input
  shift 3
  for size in tiny big; do
    out="$BIN/big-$name" input="$photo"
    [[ $size == tiny ]] && out="$WORK/tiny-$name" input="$tiny"
    [[ -s $out ]] && continue
    [[ $size == big ]] && echo "Encoding $name..." >&2
    if [[ $1 == heif-enc ]]; then "$@" "$input" -o "$out.tmp" >/dev/null; else "$@" "$input" "$out.tmp" >/dev/null; fi
    mv "$out.tmp" "$out"
  done
}
# The encoders' defaults but for the depth, and a quantizer range that keeps
# avifenc's file photo-sized (its default range leaves 10 KB of this picture).
encode 8bit.heic "$PHOTO8" "$WORK/tiny8.png" heif-enc -q 50
encode 8bit.avif "$PHOTO8" "$WORK/tiny8.png" avifenc -d 8 --min 10 --max 30 -s 8 -j 2
encode 10bit.avif "$PHOTO" "$WORK/tiny.png" avifenc -d 10 --min 10 --max 30 -s 8 -j 2
encode 8bit-premultiplied.avif "$PHOTO8A" "$WORK/tiny8a.png" avifenc -d 8 --min 10 --max 30 -s 8 -j 2 --premultiply

# The tool's peak resident memory in KiB, its own output dropped.
peak() { "$BIN/bench-peak-rss" "$RUNS" sh -c 'exec "$0" "$@" >/dev/null 2>&1' "$@"; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# Median wall time in ms of a whole process.
wall_ms() {
  local times=() start end i
  for ((i = 0; i < RUNS; ++i)); do
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    times+=("$(((end - start) / 1000))")
  done
  printf '%s\n' "${times[@]}" | median | awk '{ print $1 / 1000 }'
}
field() { awk -v k="$1" '$1 == k { print $2 }'; }
# Median growth in KiB of the program's first read of a file, each in a fresh process.
first_read() {
  local growths=() i
  for ((i = 0; i < RUNS; ++i)); do
    growths+=("$(QT_QPA_PLATFORM=offscreen "$BIN/bench-picture-input" "$1" 1 2>/dev/null | field load_growth_kib)")
  done
  printf '%s\n' "${growths[@]}" | median
}

echo "| picture | picture input: growth, to shown | first read, as the tools | heif-convert | avifdec | ratio to the leaner (memory, first read, time) | goal | met |"
echo "|---|---|---|---|---|---|---|---|"
for name in 8bit.heic 8bit.avif 10bit.avif; do
  big="$BIN/big-$name"
  tiny="$WORK/tiny-$name"
  ours=$(QT_QPA_PLATFORM=offscreen "$BIN/bench-picture-input" "$big" "$RUNS")
  [[ $(field shown <<<"$ours") == yes ]] || { echo "$name was refused" >&2; exit 1; }
  growth=$(field load_growth_kib <<<"$ours")
  ms=$(field load_ms <<<"$ours")
  first=$(($(first_read "$big") - $(first_read "$tiny")))
  hc_growth=$(($(peak heif-convert --quiet "$big" "$WORK/out.png") - $(peak heif-convert --quiet "$tiny" "$WORK/out.png")))
  hc_ms=$(wall_ms heif-convert --quiet "$big" "$WORK/out.png")
  ad_growth="" ad_ms=""
  if [[ $name == *.avif ]]; then
    ad_growth=$(($(peak avifdec "$big" "$WORK/out.png") - $(peak avifdec "$tiny" "$WORK/out.png")))
    ad_ms=$(wall_ms avifdec "$big" "$WORK/out.png")
  fi
  awk -v n="$name" -v g="$growth" -v f="$first" -v t="$ms" -v hg="$hc_growth" -v ht="$hc_ms" -v ag="$ad_growth" -v at="$ad_ms" 'BEGIN {
    lg = hg; lt = ht; avif = "–"
    if (ag != "") {
      avif = sprintf("%.1f MiB, %.0f ms", ag / 1024, at)
      if (ag < lg) lg = ag
      if (at < lt) lt = at
    }
    rg = g / lg; rf = f / lg; rt = t / lt
    printf "| 4000 x 3000 %s | %.1f MiB, %.0f ms | %.1f MiB | %.1f MiB, %.0f ms | %s | %.2f, %.2f, %.2f | memory ≤ 0.5 × | %s |\n",
           n, g / 1024, t, f / 1024, hg / 1024, ht, avif, rg, rf, rt, (rg <= 0.5 ? "yes" : "NO")
  }'
done

# Two reads at once, in two threads, as the window's thread and the worker
# may read, beside one alone, and beside plain arithmetic timed the same way
# in the same run: what two threads of one process get from the machine then.
# The HEIC is decoded by libde265 itself; the AVIF, its alpha premultiplied,
# by libheif, each decode on a processor of its own (OneProcessor).
echo
echo "| picture | one read | two at once, in two threads | ratio | processors busy | floor: plain arithmetic, ratio and processors busy | goal | met |"
echo "|---|---|---|---|---|---|---|---|"
for name in 8bit.heic 8bit-premultiplied.avif; do
  out=$(QT_QPA_PLATFORM=offscreen "$BIN/bench-heif-together" "$BIN/big-$name" "$RUNS" 2>/dev/null)
  awk -v n="$name" -v a="$(field read_alone_ms <<<"$out")" -v t="$(field read_together_ms <<<"$out")" \
      -v r="$(field read_ratio <<<"$out")" -v b="$(field read_processors_busy <<<"$out")" \
      -v fr="$(field floor_ratio <<<"$out")" -v fb="$(field floor_processors_busy <<<"$out")" 'BEGIN {
    printf "| 4000 x 3000 %s | %.0f ms | %.0f ms | %.2f | %.2f | %.2f, %.2f | ratio ≤ 1.1 × the floor'"'"'s | %s |\n",
           n, a, t, r, b, fr, fb, (r <= 1.1 * fr ? "yes" : "NO")
  }'
done
echo
echo "Medians of $RUNS runs; libheif $(dpkg-query -W -f='${Version}' libheif1 2>/dev/null), $(nproc) cores."
