#!/usr/bin/env bash
# Builds and runs the whole-program benchmark inside a fresh test session.
#   bench/app/run-app-bench.sh [BUILD_DIR] [--quick]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
shift || true
cmake --build "$build" -j8 --target sayvane_app_bench >/dev/null
export SAYVANE_TEST_HELPERS="$build/tests/support"
exec "$root/scripts/test-session.sh" "$build/bench/app/sayvane_app_bench" "$@"
