#!/usr/bin/env bash
# Installs what the build and the tests need, checks the C++ formatting,
# builds everything, and runs the whole suite inside a private headless
# desktop session.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# A change that is not formatted as .clang-format says fails here, before the build.
scripts/check-format.sh
SAYVANE_BUILD_DIR="${SAYVANE_BUILD_DIR:-build}" scripts/build.sh -DSAYVANE_BUILD_TESTS=ON
build="${SAYVANE_BUILD_DIR:-build}"
jobs=$(nproc)
scripts/test-session.sh ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$jobs" "$@"
