#!/usr/bin/env bash
# Builds the Debian package of Sayvane: a release build without tests into
# build-package/ (or $SAYVANE_PACKAGE_BUILD_DIR), then CPack. The package is
# written to that folder as sayvane_<version>-1_<arch>.deb; install it with
#   sudo apt install ./build-package/sayvane_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --build-only
build="${SAYVANE_PACKAGE_BUILD_DIR:-build-package}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DSAYVANE_BUILD_TESTS=OFF -DSAYVANE_BUILD_BENCH=OFF "$@" >/dev/null
cmake --build "$build" -j "$(nproc)"
rm -f "$build"/sayvane_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/sayvane_*.deb
