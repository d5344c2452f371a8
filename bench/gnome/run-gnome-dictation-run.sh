#!/usr/bin/env bash
# The long run of the whole program under mutter with the GNOME portal:
# 100 dictations (50 of them 0.1 s after the previous one) with busy
# processes beside it, inside a fresh test session. The suite runs the same
# test with 30 (GnomeDictationRun in app_end_to_end_tests).
#   bench/gnome/run-gnome-dictation-run.sh [BUILD_DIR] [DICTATIONS] [BUSY_PROCESSES]
# Pin it to the cores it should share with its load, e.g.
#   taskset -c 6,7 bench/gnome/run-gnome-dictation-run.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
export SAYVANE_GNOME_RUN_DICTATIONS=${2:-100}
export SAYVANE_GNOME_RUN_LOAD=${3:-2}
cmake --build "$build" -j8 --target app_end_to_end_tests >/dev/null
export SAYVANE_TEST_HELPERS="$build/tests/support"
exec "$root/scripts/test-session.sh" "$build/tests/app/app_end_to_end_tests" \
  --gtest_filter='GnomeDictationRun.*'
