#!/usr/bin/env bash
# Installs Sayvane for this user and starts it: the Debian packages it needs,
# a build, a user installation into ~/.local (the program, its application-menu
# entry, icons and AppStream metadata), whisper-server when none is found, and
# then Sayvane itself, detached from this terminal. Run it again to update:
# the installation is replaced in place and a running Sayvane is restarted.
#
#   scripts/run.sh [options] [-- sayvane's own options]
#
#   --no-engine             do not build whisper-server, even when none is found
#   --install-engine        build whisper-server when none is found, without asking
#   --engine-source ARCHIVE build whisper-server from a whisper.cpp release
#                           archive (.tar.gz) instead of fetching the pinned release
#   --no-build              install and start what is built, without installing
#                           packages or building
#   -h, --help              this text
#
# When none is found, whisper-server is built from the release Sayvane is used
# with (scripts/install-whisper-server.sh); in a terminal the script asks first
# (the answer defaults to yes), without one it just builds.
#
# Options after `--` (or any that this script does not know, such as --check
# or --version) go to the installed sayvane, which then runs in the foreground
# instead of being started in the background.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "$0"; }

engine=auto
engine_source=""
build=yes
while (($#)); do
  case "$1" in
    --no-engine) engine=no ;;
    --install-engine) engine=yes ;;
    --engine-source)
      [[ $# -ge 2 && -n "$2" ]] || { echo "run: --engine-source needs a release archive" >&2; exit 2; }
      engine_source="$2"
      shift
      ;;
    --engine-source=*) engine_source="${1#--engine-source=}" ;;
    --no-build) build=no ;;
    -h | --help) usage; exit 0 ;;
    --) shift; break ;;
    *) break ;;
  esac
  shift
done
if [[ -n "$engine_source" ]]; then
  [[ -f "$engine_source" ]] || { echo "run: $engine_source is not a file" >&2; exit 2; }
  engine_source="$(cd "$(dirname "$engine_source")" && pwd)/$(basename "$engine_source")"
fi

home="${HOME:?HOME is not set}"
prefix="$home/.local"
state_dir="${XDG_STATE_HOME:-$home/.local/state}/Sayvane"
build_dir="${SAYVANE_BUILD_DIR:-build}"
mkdir -p "$state_dir"
install_log="$state_dir/install.log"

if [[ "$build" == yes ]]; then
  scripts/setup.sh --build-only
  echo "run: building Sayvane in $build_dir/"
  SAYVANE_BUILD_DIR="$build_dir" scripts/build.sh -DSAYVANE_BUILD_TESTS=OFF -DSAYVANE_BUILD_BENCH=OFF
fi
[[ -x "$build_dir/bin/sayvane" ]] || { echo "run: $build_dir/bin/sayvane is not built" >&2; exit 1; }

# --- The user installation --------------------------------------------------------
program="$prefix/bin/sayvane"
# Earlier versions of this script linked the command to the build; installing
# through that link would write into the build folder.
[[ -L "$program" ]] && rm -f "$program"
echo "run: installing into $prefix (log: $install_log)"
if ! cmake --install "$build_dir" --prefix "$prefix" >"$install_log" 2>&1; then
  echo "run: the installation failed; see $install_log" >&2
  exit 1
fi
# The menu entry names the installed program by its full path, so it starts
# whether or not ~/.local/bin is on the desktop session's PATH.
app_id="app.sayvane.Sayvane"
desktop_entry="$prefix/share/applications/$app_id.desktop"
if [[ -f "$desktop_entry" ]]; then
  sed -i "s|^Exec=.*|Exec=\"$program\"|" "$desktop_entry"
  command -v update-desktop-database >/dev/null && update-desktop-database -q "$prefix/share/applications" || true
fi
command -v gtk-update-icon-cache >/dev/null \
  && gtk-update-icon-cache -q -t -f "$prefix/share/icons/hicolor" 2>/dev/null || true

# --- whisper-server -----------------------------------------------------------------
# Sayvane's own self-check looks where Sayvane looks: the path in Settings, a
# bundled copy, ~/.local/lib/sayvane, /usr/local/bin, /usr/bin and PATH.
found="$("$program" --check 2>/dev/null | grep '^whisper-server: ' || true)"
case "$found" in
  "whisper-server: /"* | "whisper-server: not used"*) ;;
  *)
    if [[ "$engine" == auto ]]; then
      if [[ -t 0 && -t 1 ]]; then
        echo "run: whisper-server is missing; on-device dictation needs it. Building it takes a few minutes."
        read -r -p "run: build and install whisper-server now? [Y/n] " answer || answer=""
        [[ "$answer" == [nN]* ]] && engine=no || engine=yes
      else
        engine=yes
      fi
    fi
    if [[ "$engine" == yes ]]; then
      source_args=()
      [[ -n "$engine_source" ]] && source_args=(--source "$engine_source")
      if ! scripts/install-whisper-server.sh "${source_args[@]}"; then
        echo "run: whisper-server was not installed; Sayvane starts without it (Settings -> Engine offers it again)."
      fi
    else
      echo "run: whisper-server is missing; on-device dictation needs it. Build it later with"
      echo "     scripts/install-whisper-server.sh, from Settings -> Engine, or choose a remote service."
    fi
    ;;
esac

# --- Sayvane ------------------------------------------------------------------------
if (($#)); then
  exec "$program" "$@"
fi

# A Sayvane started from this installation that is still running is the old
# version: it ends in order (it stops its engine) before the new one starts.
# Other copies (a build folder's, another prefix's) are left alone.
program_file="$(readlink -f "$program")"
ours() {
  local pid exe
  for pid in $(pgrep -u "$(id -u)" -x sayvane || true); do
    exe="$(readlink "/proc/$pid/exe" 2>/dev/null || true)"
    [[ "$exe" == "$program_file" || "$exe" == "$program_file (deleted)" ]] && echo "$pid"
  done
  return 0
}
mapfile -t running < <(ours)
if ((${#running[@]})); then
  echo "run: restarting the running Sayvane"
  kill -TERM "${running[@]}" 2>/dev/null || true
  for _ in $(seq 100); do
    [[ -z "$(ours)" ]] && break
    sleep 0.1
  done
fi

# Its own session, no terminal: closing this terminal does not end it. What it
# prints goes to a file beside its log.
output="$state_dir/sayvane-output.log"
setsid -f "$program" </dev/null >>"$output" 2>&1
echo "run: Sayvane is running."
echo "     program:     $program"
echo "     menu entry:  $desktop_entry"
echo "     its log:     $state_dir/sayvane.log (and $output)"
case ":$PATH:" in
  *":$prefix/bin:"* | *":$prefix/bin/:"*) ;;
  *)
    echo "run: ~/.local/bin is not on your PATH, so a shell does not find \`sayvane\` yet."
    echo "     Debian's ~/.profile adds the folder at the next login; or add"
    echo "     export PATH=\"\$HOME/.local/bin:\$PATH\" to your shell's startup file."
    ;;
esac
