#!/usr/bin/env bash
# Builds the Debian package in its own Release tree, checks what it ships,
# installs it the way a user would and starts the installed program from its
# desktop entry under a private X server, then natively under a headless
# Wayland compositor.
#
# Installing goes into this machine with apt-get, so the package's Depends are
# really resolved; that needs root (CI runs as root on a throwaway machine).
# Without root, or with PACKAGE_TEST_ROOT=scratch, the package is unpacked into
# a scratch root instead and only its dependencies' presence is checked.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
PKG_BUILD_DIR="${PKG_BUILD_DIR:-$ROOT/build-pkg}"
APP_ID=io.github.rgbseparation.RgbSeparation
PACKAGE=rgb-separation
WINDOW_TITLE=Form1
START_TIMEOUT="${START_TIMEOUT:-30}"

started=$SECONDS
fail() { echo "40-package: FAIL: $*" >&2; exit 1; }
step() { echo "-- $* ($((SECONDS - started)) s)"; }

for tool in cmake cpack ninja dpkg-deb dpkg-shlibdeps desktop-file-validate appstreamcli \
            file readelf Xvfb xdotool fc-match weston weston-screenshooter convert; do
  command -v "$tool" >/dev/null || fail "$tool is missing; scripts/test.sh installs it"
done

scratch="$(mktemp -d)"
xvfb_pid=""
weston_pid=""
app_pid=""
installed_here=""
cleanup() {
  local status=$?
  # Killed children report a failing status; none of that may stop the rest.
  set +e
  if [[ -n "$app_pid" ]]; then kill "$app_pid" 2>/dev/null; wait "$app_pid" 2>/dev/null; fi
  if [[ -n "$xvfb_pid" ]]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
  if [[ -n "$weston_pid" ]]; then kill "$weston_pid" 2>/dev/null; wait "$weston_pid" 2>/dev/null; fi
  # Leave a developer's machine as it was: remove the package only if this
  # stage was the one to put it there.
  if [[ -n "$installed_here" ]]; then
    dpkg -r "$PACKAGE" >/dev/null 2>&1 || echo "40-package: could not remove $PACKAGE" >&2
  fi
  rm -rf "$scratch"
  exit "$status"
}
trap cleanup EXIT

step "configure and build in $PKG_BUILD_DIR"
if ! { cmake -S "$ROOT" -B "$PKG_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
          -DCMAKE_INSTALL_PREFIX=/usr \
        && cmake --build "$PKG_BUILD_DIR" --parallel "$(nproc)"; } >"$scratch/build.log" 2>&1; then
  tail -n 40 "$scratch/build.log" >&2
  fail "configuring or building failed"
fi

step "pack"
rm -f "$PKG_BUILD_DIR"/*.deb
(cd "$PKG_BUILD_DIR" && cpack -G DEB >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
debs=("$PKG_BUILD_DIR"/*.deb)
[[ ${#debs[@]} -eq 1 && -f "${debs[0]}" ]] || fail "expected one .deb in $PKG_BUILD_DIR, found: ${debs[*]}"
deb="${debs[0]}"
echo "$deb"

step "check the package's control fields"
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
# Names with a trailing space or comma so that libqt6gui6 does not match a
# hypothetical libqt6gui6-extra.
for needed in libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins qt6-wayland qt6-image-formats-plugins \
              fonts-ipafont-gothic qt6-translations-l10n libtiff6 libheif1; do
  grep -Eq "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends lacks $needed"
done
[[ "$(dpkg-deb -f "$deb" Package)" == "$PACKAGE" ]] || fail "package name is not $PACKAGE"

step "check the shipped files"
content="$scratch/content"
dpkg-deb -x "$deb" "$content"
exe="$content/usr/bin/$PACKAGE"
desktop="$content/usr/share/applications/$APP_ID.desktop"
metainfo="$content/usr/share/metainfo/$APP_ID.metainfo.xml"
# The program loads its picture input library from the folder its build names.
cached() { sed -n "s/^$1:INTERNAL=//p" "$PKG_BUILD_DIR/CMakeCache.txt"; }
picture_lib="$content/usr/$(cached RGBSEP_PICTURE_LIBRARY_DIR)/lib$(cached RGBSEP_PICTURE_LIBRARY_NAME).so"
for f in "$exe" "$picture_lib" "$desktop" "$metainfo" "$content/usr/share/icons/hicolor/scalable/apps/$APP_ID.svg"; do
  [[ -f "$f" ]] || fail "package lacks ${f#"$content"}"
done
file -b "$exe" | grep -q "ELF 64-bit LSB pie executable" || fail "$exe is not an executable: $(file -b "$exe")"
# A run path in /usr/bin would let a stray library beside it be loaded.
if readelf -d "$exe" 2>/dev/null | grep -Eq "RPATH|RUNPATH"; then
  fail "installed executable carries a run path: $(readelf -d "$exe" | grep -E 'RPATH|RUNPATH')"
fi
if readelf -d "$picture_lib" 2>/dev/null | grep -Eq "RPATH|RUNPATH"; then
  fail "installed picture library carries a run path"
fi
for size in 16 32 48 64 128 256; do
  png="$content/usr/share/icons/hicolor/${size}x${size}/apps/$APP_ID.png"
  [[ -f "$png" ]] || fail "package lacks the ${size}x${size} icon"
  file -b "$png" | grep -q "PNG image data, $size x $size," || fail "${size}x${size} icon is $(file -b "$png")"
done

step "validate the desktop entry and the metainfo"
desktop-file-validate "$desktop" || fail "desktop-file-validate rejected the desktop entry"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejected the metainfo"
grep -qx "Name=RGB Separation" "$desktop" || fail "desktop entry's Name is not 'RGB Separation'"
grep -qx "Name\[ja\]=三色分解" "$desktop" || fail "desktop entry's Japanese name is not 三色分解"
grep -qx "Icon=$APP_ID" "$desktop" || fail "desktop entry does not name the installed icon $APP_ID"

step "install"
if [[ $(id -u) -eq 0 && "${PACKAGE_TEST_ROOT:-machine}" != scratch ]]; then
  dpkg-query -W -f='${Status}' "$PACKAGE" 2>/dev/null | grep -q "install ok installed" || installed_here=yes
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" \
    >"$scratch/apt.log" 2>&1 || { cat "$scratch/apt.log" >&2; fail "apt-get could not install $deb"; }
  dpkg-query -W -f='${Status}' "$PACKAGE" | grep -q "install ok installed" || fail "$PACKAGE not installed after apt-get"
  prefix=""
else
  # Without root apt cannot resolve Depends; at least make sure they are all
  # already present, as apt would have insisted.
  while read -r dep; do
    name="${dep%% *}"
    dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q "install ok installed" \
      || fail "dependency $name is not installed"
  done < <(tr ',' '\n' <<<"$depends" | sed 's/^ *//')
  prefix="$content"
fi
desktop_installed="$prefix/usr/share/applications/$APP_ID.desktop"
[[ -f "$desktop_installed" ]] || fail "no desktop entry at $desktop_installed"

# The font dependency is what makes the Japanese captions render; fontconfig
# must find it under the name the program asks for.
[[ "$(fc-match -f '%{family}' IPAPGothic)" == *IPAPGothic* ]] || fail "fontconfig does not find IPAPGothic"

step "start the installed program from its desktop entry under Xvfb"
exec_line="$(sed -n 's/^Exec=//p' "$desktop_installed" | head -n1)"
[[ -n "$exec_line" ]] || fail "desktop entry has no Exec line"
# Field codes (%f, %U ...) stand for files the menu passes; none are passed here.
read -r -a exec_words <<<"$(sed -E 's/ ?%[fFuUdDnNickvm]//g' <<<"$exec_line")"
if [[ -z "$prefix" ]]; then
  program="$(command -v "${exec_words[0]}")" || fail "${exec_words[0]} from Exec is not on PATH"
  [[ "$program" == /usr/bin/* ]] || fail "${exec_words[0]} resolves to $program, not the installed copy"
else
  program="$prefix/usr/bin/${exec_words[0]}"
fi
echo "Exec=$exec_line -> $program"

displayfd="$scratch/displayfd"
mkfifo "$displayfd"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$displayfd" >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
display_number=""
read -r -t 20 display_number <"$displayfd" || true
[[ -n "$display_number" ]] || { cat "$scratch/xvfb.log" >&2; fail "Xvfb did not report a display within 20 s"; }
export DISPLAY=":$display_number"
echo "Xvfb on $DISPLAY"

# Force the X11 platform plugin so that the qt6-qpa-plugins dependency is what
# gets exercised, not an offscreen platform left in the environment.
env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$program" "${exec_words[@]:1}" >"$scratch/app.log" 2>&1 &
app_pid=$!
# Polled rather than waited for with --sync, so that a program that dies at
# start is reported at once instead of after the whole timeout.
window=""
deadline=$((SECONDS + START_TIMEOUT))
while [[ -z "$window" ]]; do
  window="$(xdotool search --onlyvisible --name "^${WINDOW_TITLE}\$" 2>/dev/null | head -n1)" || true
  [[ -n "$window" ]] && break
  if ! kill -0 "$app_pid" 2>/dev/null; then
    wait "$app_pid" && status=0 || status=$?
    app_pid=""
    echo "--- program output:" >&2; cat "$scratch/app.log" >&2
    fail "the installed program exited with status $status before showing its window"
  fi
  if ((SECONDS >= deadline)); then
    echo "--- program output:" >&2; cat "$scratch/app.log" >&2
    fail "the installed program is running but showed no window named $WINDOW_TITLE within $START_TIMEOUT s"
  fi
  sleep 0.2
done
geometry="$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')"
echo "window $window \"$WINDOW_TITLE\" appeared, $geometry"
kill -0 "$app_pid" 2>/dev/null || fail "the program exited right after showing its window"
kill "$app_pid"
wait "$app_pid" 2>/dev/null || true
app_pid=""

# The installed program finds its picture input library only where the
# package puts it; the end-to-end image-input group shows that it does.
if [[ -z "$prefix" ]]; then
  step "choose pictures in the installed program"
  python3 "$ROOT/tests/e2e/run_e2e.py" --binary "$program" file-input || fail "image input failed in the installed program"
fi

step "start the installed program natively under Wayland (headless weston)"
# The Wayland platform plugin comes only from the qt6-wayland dependency; with
# no X display to fall back to, the program fails at once without it.
runtime="$scratch/runtime"
mkdir -m 0700 "$runtime"
socket="rgb-package-$$"
XDG_RUNTIME_DIR="$runtime" weston --backend=headless-backend.so --use-pixman --shell=desktop-shell.so \
  --socket="$socket" --no-config --debug --idle-time=0 >"$scratch/weston.log" 2>&1 &
weston_pid=$!
deadline=$((SECONDS + START_TIMEOUT))
until [[ -S "$runtime/$socket" ]]; do
  kill -0 "$weston_pid" 2>/dev/null && ((SECONDS < deadline)) || { cat "$scratch/weston.log" >&2; fail "weston did not start"; }
  sleep 0.1
done
env -u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland \
  "$program" "${exec_words[@]:1}" >"$scratch/app-wayland.log" 2>&1 &
app_pid=$!
# The window is there once weston's output shows the form's light yellow.
shots="$scratch/shots"
mkdir "$shots"
shown=""
while [[ -z "$shown" ]]; do
  if ! kill -0 "$app_pid" 2>/dev/null; then
    wait "$app_pid" && status=0 || status=$?
    app_pid=""
    echo "--- program output:" >&2; cat "$scratch/app-wayland.log" >&2
    fail "the installed program exited with status $status under Wayland before showing its window"
  fi
  rm -f "$shots"/*
  (cd "$shots" && XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" weston-screenshooter >/dev/null 2>&1) || true
  for shot in "$shots"/*.png; do
    [[ -f "$shot" ]] || continue
    yellow="$(convert "$shot" -fill black +opaque 'rgb(255,255,128)' -fill white -opaque 'rgb(255,255,128)' \
               -format '%[fx:int(mean*w*h+0.5)]' info:)"
    ((yellow > 0)) && shown="$yellow"
  done
  if [[ -z "$shown" ]] && ((SECONDS >= deadline)); then
    echo "--- program output:" >&2; cat "$scratch/app-wayland.log" >&2
    fail "the installed program is running but showed no window under Wayland within $START_TIMEOUT s"
  fi
  [[ -n "$shown" ]] || sleep 0.2
done
echo "window shown on weston: $shown pixels of the form's background"
kill "$app_pid"
wait "$app_pid" 2>/dev/null || true
app_pid=""

step "done"
