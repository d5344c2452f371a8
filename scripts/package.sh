#!/usr/bin/env bash
# Builds the Debian package of Sayvane with its speech engine: a release build
# without tests into build-package/ (or $SAYVANE_PACKAGE_BUILD_DIR), then
# whisper-server from the release Sayvane is used with, bundled as
# /usr/libexec/sayvane/whisper-server (with its licence in the package's
# copyright file), then CPack. The package is written to that folder as
# sayvane_<version>-1_<arch>.deb; install it with
#   sudo apt install ./build-package/sayvane_*.deb
# and only a speech model is left to fetch, which Sayvane does itself.
#
#   scripts/package.sh [--engine-source ARCHIVE | --engine-binary PATH | --no-engine]
#                      [CMake options]
#
#   --engine-source ARCHIVE  build whisper-server from a whisper.cpp release
#                            archive (.tar.gz) instead of fetching the pinned release
#   --engine-binary PATH     bundle this whisper-server, already built (from the
#                            same release, linked statically), instead of building one
#   --no-engine              a package without whisper-server
set -euo pipefail
cd "$(dirname "$0")/.."

engine=yes
source_args=()
engine_binary=""
while (($#)); do
  case "$1" in
    --engine-source)
      [[ $# -ge 2 && -f "$2" ]] || { echo "package: --engine-source needs a release archive" >&2; exit 2; }
      source_args=(--source "$(cd "$(dirname "$2")" && pwd)/$(basename "$2")")
      shift
      ;;
    --engine-binary)
      [[ $# -ge 2 && -f "$2" && -x "$2" ]] || { echo "package: --engine-binary needs an executable whisper-server" >&2; exit 2; }
      engine_binary="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"
      shift
      ;;
    --no-engine) engine=no ;;
    -h | --help) sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "$0"; exit 0 ;;
    *) break ;;
  esac
  shift
done

scripts/setup.sh --build-only
build="${SAYVANE_PACKAGE_BUILD_DIR:-build-package}"
with_engine=OFF
[[ "$engine" == yes ]] && with_engine=ON
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DSAYVANE_BUILD_TESTS=OFF -DSAYVANE_BUILD_BENCH=OFF \
  -DSAYVANE_PACKAGE_WITH_ENGINE="$with_engine" "$@" >/dev/null
cmake --build "$build" -j "$(nproc)"

bundled="$build/libexec/sayvane"
rm -f "$bundled/whisper-server"
if [[ "$engine" == yes && -n "$engine_binary" ]]; then
  echo "package: bundling $engine_binary"
  mkdir -p "$bundled"
  install -m 0755 "$engine_binary" "$bundled/whisper-server"
elif [[ "$engine" == yes ]]; then
  echo "package: building whisper-server to bundle"
  scripts/install-whisper-server.sh --no-install-packages "${source_args[@]}" --dest "$bundled"
fi

rm -f "$build"/sayvane_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/sayvane_*.deb
