#!/usr/bin/env bash
# Installs what building and running need on Debian 12, and with WITH_TESTS=1
# what testing needs too, then configures and builds into build/ (the tests
# only with WITH_TESTS=1). Sourced by run.sh, and by test.sh with WITH_TESTS=1.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
WITH_TESTS="${WITH_TESTS:-0}"

# Building and running the program.
RUN_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins libgl-dev
  qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
  fonts-ipafont-gothic qt6-wayland
  libjpeg62-turbo-dev libpng-dev libgif-dev libtiff-dev libwebp-dev libheif-dev libde265-dev libdav1d-dev
  libexif-dev liblcms2-dev
)

# The tests and the CI stages: virtual display and input, screen grabs,
# sanitizers and fuzzing, valgrind, packaging checks.
TEST_PACKAGES=(
  valgrind
  xvfb xauth xdotool xclip wl-clipboard x11-utils imagemagick dbus python3
  at-spi2-core python3-gi gir1.2-atspi-2.0 weston qt6-gtk-platformtheme
  dpkg-dev file fontconfig desktop-file-utils appstream
  clang libclang-rt-14-dev
  zlib1g-dev libheif-examples libavif-bin exiv2 icc-profiles-free libtiff-tools
  libjpeg-turbo-progs libxfixes3
)

PACKAGES=("${RUN_PACKAGES[@]}")
[[ $WITH_TESTS == 1 ]] && PACKAGES+=("${TEST_PACKAGES[@]}")

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [[ $(id -u) -eq 0 ]] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

testing=OFF
[[ $WITH_TESTS == 1 ]] && testing=ON
cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
  -DBUILD_TESTING="$testing" ${CMAKE_EXTRA_ARGS:-} >/dev/null
cmake --build "$BUILD_DIR" --parallel "$(nproc)"
