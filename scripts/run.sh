#!/usr/bin/env bash
# Installs what Sayvane needs, builds it, makes a `sayvane` command for this
# user (a link in ~/.local/bin) and launches it. When the whisper-server that
# on-device dictation needs is missing, it says so and offers to build one
# with scripts/install-whisper-server.sh.
#
#   scripts/run.sh [--install-engine] [--no-build] [sayvane's own options]
#
#   --install-engine  build and install whisper-server without asking when
#                     it is missing
#   --no-build        launch what is built, without installing packages or
#                     building
set -euo pipefail
cd "$(dirname "$0")/.."

install_engine=no
build=yes
while (($#)); do
  case "$1" in
    --install-engine) install_engine=yes ;;
    --no-build) build=no ;;
    *) break ;;
  esac
  shift
done

if [[ "$build" == yes ]]; then
  scripts/setup.sh --build-only
  scripts/build.sh -DSAYVANE_BUILD_TESTS=OFF -DSAYVANE_BUILD_BENCH=OFF
fi
program="$(cd "${SAYVANE_BUILD_DIR:-build}/bin" && pwd)/sayvane"

# --- The `sayvane` command ------------------------------------------------------
# A link, so it follows every rebuild. A file of its own there (a copy from
# `cmake --install build --prefix ~/.local`) is left alone.
bin_dir="$HOME/.local/bin"
link="$bin_dir/sayvane"
if [[ -L "$link" || ! -e "$link" ]]; then
  if [[ "$(readlink "$link" || true)" != "$program" ]]; then
    mkdir -p "$bin_dir"
    ln -sfn "$program" "$link"
    echo "run: the sayvane command now runs this build (~/.local/bin/sayvane -> $program)"
  fi
else
  echo "run: ~/.local/bin/sayvane is a program of its own and stays; this build is $program"
fi
case ":$PATH:" in
  *":$bin_dir:"* | *":$bin_dir/:"*) ;;
  *)
    echo "run: ~/.local/bin is not on your PATH, so a shell does not find \`sayvane\` yet."
    echo "     Debian's ~/.profile adds the folder at the next login; or add"
    echo "     export PATH=\"\$HOME/.local/bin:\$PATH\" to your shell's startup file."
    ;;
esac

# --- whisper-server ------------------------------------------------------------
# Sayvane's own self-check looks where Sayvane looks: the path in Settings, a
# bundled copy, ~/.local/lib/sayvane, /usr/local/bin, /usr/bin and PATH.
engine="$("$program" --check 2>/dev/null | grep '^whisper-server: ' || true)"
case "$engine" in
  "whisper-server: /"* | "whisper-server: not used"*) ;;
  *)
    echo "run: whisper-server is missing; on-device dictation needs it."
    echo "     Build and install it for this user (needs git, cmake, make and a C++"
    echo "     compiler; it takes a few minutes) with"
    echo "         scripts/install-whisper-server.sh"
    echo "     or start with  scripts/run.sh --install-engine,  or set its path in"
    echo "     Settings -> Engine."
    if [[ "$install_engine" == no && -t 0 && -t 1 ]]; then
      read -r -p "run: build and install whisper-server now? [y/N] " answer || answer=""
      [[ "$answer" == [yY]* ]] && install_engine=yes
    fi
    if [[ "$install_engine" == yes ]]; then
      scripts/install-whisper-server.sh || echo "run: whisper-server was not installed; Sayvane starts without it."
    fi
    ;;
esac

exec "$program" "$@"
