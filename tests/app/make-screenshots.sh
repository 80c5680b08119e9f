#!/usr/bin/env bash
# Takes the README's screenshots under a virtual X server at 100 % and 200 % into docs/screenshots.
# Usage: tests/app/make-screenshots.sh [BUILD_DIR]   (default build/test; builds tessary_screenshots)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-$root/build/test}"
cmake --build "$build" --target tessary_screenshots
program="$build/tests/app/tessary_screenshots"
for scale in 1 2; do
  env -u QT_QPA_PLATFORM QT_SCALE_FACTOR="$scale" ASAN_OPTIONS=detect_leaks=0 TESSARY_SOURCE_DIR="$root" \
    xvfb-run -a -s "-screen 0 2560x1600x24" "$program" "$root/docs/screenshots"
done
