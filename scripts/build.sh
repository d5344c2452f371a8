#!/usr/bin/env bash
# Configures and builds Sayvane into build/ (or $SAYVANE_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${SAYVANE_BUILD_DIR:-build}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" "$@" >/dev/null
cmake --build "$build" -j "$(nproc)"
