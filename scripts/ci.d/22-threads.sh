#!/usr/bin/env bash
# The tests that open, move and close while the picture workers read, and
# the colour conversion both workers share, built with ThreadSanitizer in
# their own build directory. The workers are plain
# std::jthreads handing results over a std::mutex, which the sanitizer sees;
# Qt is uninstrumented, so a report names this program's code.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD="$ROOT/build-tsan"
TESTS=(tst_shownpicture tst_moving tst_zoom tst_form1 tst_badfiles tst_transfer tst_colourprofile)

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRGBSEP_THREADS=ON >/dev/null
cmake --build "$BUILD" --parallel "$(nproc)" --target rgb-separation pictureinput "${TESTS[@]}"

# Any report fails the test that caused it. Qt is uninstrumented, and its own
# threads (the pool that converts large images) hand data over through its own
# futex-based locks, which the sanitizer cannot see: only accesses made from
# this program's instrumented code are checked. The tests start ImageMagick
# and the like after the workers have started, which a plain fork then does.
# QtTest's crash handler would fork to print a stack and hang: the report says
# where.
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1:die_after_fork=0"
export QTEST_DISABLE_STACK_DUMP=1
cd "$BUILD"
ctest -R "^($(IFS='|'; echo "${TESTS[*]}"))\$" --output-on-failure --timeout 900
