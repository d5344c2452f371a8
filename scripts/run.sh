#!/usr/bin/env bash
# Installs what Sayvane needs, builds it and launches it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --build-only
scripts/build.sh -DSAYVANE_BUILD_TESTS=OFF -DSAYVANE_BUILD_BENCH=OFF
exec "${SAYVANE_BUILD_DIR:-build}/bin/sayvane" "$@"
