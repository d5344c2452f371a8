#!/usr/bin/env bash
# Renders every state of the recording pill and the windows' contents to PNG,
# so anyone can look at them without dictating.
#
#   scripts/render-screenshots.sh [OUTPUT_DIR]      (default: build/screenshots)
#
# Environment: BUILD_DIR (default: build), SCALE (device pixel ratio of the
# pictures, default 2), X11=1 to render under Xvfb in the test session instead
# of Qt's offscreen platform.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
out=${1:-$build/screenshots}

if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$root" -B "$build" >/dev/null
fi
cmake --build "$build" --target sayvane-ui-screenshots sayvane-render-windows -j"$(nproc)" >/dev/null

export QT_SCALE_FACTOR=${SCALE:-2}
program="$build/tests/support/sayvane-ui-screenshots"
windows="$build/tests/ui/windows/sayvane-render-windows"  # Settings and Welcome
if [[ "${X11:-0}" == 1 ]]; then
  "$root/scripts/test-session.sh" "$program" "$out"
  "$root/scripts/test-session.sh" "$windows" "$out"
else
  QT_QPA_PLATFORM=offscreen "$program" "$out"
  QT_QPA_PLATFORM=offscreen "$windows" "$out"
fi
