#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test (widgets offscreen, OpenGL under Xvfb).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELTRANE_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
cd "$build"
ctest --output-on-failure -j "${VELTRANE_TEST_JOBS:-$(nproc)}" --timeout 600
