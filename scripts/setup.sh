#!/usr/bin/env bash
# Installs the Debian packages Sayvane needs to build, run and test.
# This is the only place that lists them. Safe to run again: packages that
# are already installed are skipped, and the package lists are refreshed
# only when something is missing.
set -euo pipefail

# Building, running and packaging (dpkg-dev and file make the .deb;
# qt6-tools-dev and qt6-l10n-tools extract and compile the translations).
BUILD_PACKAGES=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6
  qt6-tools-dev qt6-l10n-tools
  libpulse-dev libsoxr-dev libcanberra-dev
  # FLAC uploads for services that take no WAV as large
  libflac-dev
  libx11-dev libxi-dev libxtst-dev libxkbcommon-dev
  # the X11 clipboard's own connection and thread
  libxcb1-dev
  libgtest-dev libgmock-dev
  libcanberra-pulse
  dpkg-dev file
  # Qt's Wayland platform: Sayvane's windows under Wayland without XWayland.
  qt6-wayland
  # The Wayland backends' own client (libwayland and wayland-scanner).
  libwayland-dev libwayland-bin
  # KWin's window list (the focused window's app id on KDE).
  plasma-wayland-protocols
  # The whisper-server install script fetches whisper.cpp with git (cmake,
  # g++ and make above build it).
  git
)

# The headless desktop the tests run in: X server, window manager, tray host,
# sound server, session bus, and tools that make test sounds and read screens.
TEST_PACKAGES=(
  xvfb xauth xdotool x11-utils x11-xkb-utils openbox trayer xterm
  pulseaudio pulseaudio-utils espeak-ng sox imagemagick dbus procps
  desktop-file-utils appstream dpkg-dev file
  # stock terminals the paste tests type into: rxvt-unicode (PRIMARY with
  # Shift+Insert, like xterm) and st (the clipboard with Ctrl+Shift+V)
  rxvt-unicode stterm
  # The accessibility bus and its Python client, to read the windows as a
  # screen reader does.
  at-spi2-core python3-pyatspi
  # The format check of the C++ files (scripts/check-format.sh).
  clang-format
  # The engine benchmark writes its random-weight models with numpy
  # (bench/engine/run-engine-bench.sh).
  python3-numpy
)

# Headless Wayland compositors for the tests (tests/support/wayland): sway
# (wlroots), KWin and mutter with their XWayland and desktop portals, weston;
# the clipboard tools, the accessibility bindings that approve GNOME's consent
# dialog, and Qt's Wayland platform (qtwayland5 for the KDE portal).
WAYLAND_TEST_PACKAGES=(
  sway xwayland x11-xserver-utils wl-clipboard wayland-utils qt6-wayland
  kwin-wayland xdg-desktop-portal xdg-desktop-portal-kde qtwayland5
  mutter xdg-desktop-portal-gnome at-spi2-core python3-pyatspi
  weston
  # What Sayvane pastes with on wlroots desktops (its virtual keyboard).
  wtype
  # A real terminal under KWin, which takes the text through its own paste keys.
  konsole
)

want=("${BUILD_PACKAGES[@]}")
if [[ "${1:-}" != "--build-only" ]]; then
  want+=("${TEST_PACKAGES[@]}" "${WAYLAND_TEST_PACKAGES[@]}")
fi

missing=()
for p in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

SUDO=()
if [[ $(id -u) -ne 0 ]]; then
  SUDO=(sudo)
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if ! "${SUDO[@]}" apt-get install -y --no-install-recommends "${missing[@]}"; then
  "${SUDO[@]}" apt-get update
  "${SUDO[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
