#!/usr/bin/env bash
# Loading good, bad and cut-off files of every accepted format must never read
# memory that nothing wrote: a reader that leaves pixels a file does not give
# unwritten shows different pixels on every load, which sanitizers do not see
# and valgrind does.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"

# Shorter translation blocks: one of dav1d's hand-written blocks, reached by
# an exporter's AVIF among the HEIF tests' samples, exhausts valgrind 3.19's
# scratch space at the default of 50 instructions and stops valgrind itself.
#
# libjpeg-turbo's SSE2 code for a reduced decode (a quarter, full colour)
# leaves lanes that valgrind cannot follow through its packing instructions,
# and it reports the pixels as never written; with the library's own C code,
# which JSIMD_FORCENONE selects, the same reads are clean, and the tests
# compare either way's pixels with djpeg's exactly.
run() {
  JSIMD_FORCENONE=1 QT_QPA_PLATFORM=offscreen valgrind --quiet --error-exitcode=3 --vex-guest-max-insns=25 \
    --suppressions="$ROOT/cmake/sanitizers/valgrind.supp" "$@"
}
run "$BUILD_DIR/tests/picture/tst_pictureloader" loads_each_format refuses_bad_files truncated_files
run "$BUILD_DIR/tests/picture/tst_areaaverage"
run "$BUILD_DIR/tests/picture/tst_jpegreader"
run "$BUILD_DIR/tests/picture/tst_gifreader"
run "$BUILD_DIR/tests/picture/tst_pngreader"
run "$BUILD_DIR/tests/picture/tst_webpreader"
run "$BUILD_DIR/tests/picture/tst_heifreader"
run "$BUILD_DIR/tests/picture/tst_bmpreader"
run "$BUILD_DIR/tests/picture/tst_netpbmreader"
run "$BUILD_DIR/tests/picture/tst_tgareader"
run "$BUILD_DIR/tests/picture/tst_icoreader"
run "$BUILD_DIR/tests/picture/tst_tiffreader"
