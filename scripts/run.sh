#!/usr/bin/env bash
# Sets everything up, builds, and runs the main job: the host in its headless
# face loads the plug-in bundle and reports what it loaded.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${ZV_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"
export QT_QPA_PLATFORM=offscreen
"$build/bin/pdfhost" --headless "$@"
