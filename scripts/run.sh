#!/usr/bin/env bash
# Set up, build and start the program; any arguments go to it (a picture to open).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
exec "$BUILD_DIR/app/rgb-separation" "$@"
