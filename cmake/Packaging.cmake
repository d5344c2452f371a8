# Debian package of Sayvane, built with CPack: `cpack -G DEB` in a build tree
# (scripts/package.sh does the whole thing). The package installs under /usr
# and holds nothing but what `cmake --install` lays out.

set(SAYVANE_PACKAGE_CONTACT "The Sayvane developers <sayvane@localhost>" CACHE STRING
    "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sayvane)
set(CPACK_PACKAGE_VENDOR "The Sayvane developers")
set(CPACK_PACKAGE_CONTACT "${SAYVANE_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "push-to-talk dictation for the desktop")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_NAME sayvane)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
if(SAYVANE_WEBSITE)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${SAYVANE_WEBSITE}")
endif()
# scripts/package.sh bundles whisper-server as /usr/libexec/sayvane/whisper-server.
option(SAYVANE_PACKAGE_WITH_ENGINE "The package holds whisper-server (scripts/package.sh builds it)" OFF)
if(SAYVANE_PACKAGE_WITH_ENGINE)
  set(_engine_sentence "The package holds whisper-server, built from its release source, as
/usr/libexec/sayvane/whisper-server.")
else()
  set(_engine_sentence "whisper-server itself is not part of this package: Sayvane's Welcome window
builds it for the user (with git, cmake and a compiler), or set its path in
Settings.")
endif()
# CPack puts the summary first and indents these lines itself.
set(CPACK_PACKAGE_DESCRIPTION
"Hold one key anywhere (right Alt by default), speak, and let go: Sayvane
records the microphone, turns the speech into text with a local
whisper-server (whisper.cpp's HTTP server, which it launches and
supervises) or a remote OpenAI-compatible service, and pastes the text into
the focused text field, then restores the clipboard.

Sayvane lives in the system tray and works in X11 sessions and on Wayland
desktops (GNOME, KDE Plasma, sway and other wlroots compositors).
${_engine_sentence}
Sayvane downloads the speech model it needs.")

# The libraries the program links (Qt, libpulse, libsoxr, libcanberra, the
# X11 libraries) are found by dpkg-shlibdeps; linking Qt Svg brings in
# libqt6svg6, which also holds the SVG icon plugins. What it cannot see is
# loaded at run time: the xcb platform plugin and canberra's PulseAudio
# output for the cue sounds.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libcanberra-pulse")
# Recording and the cue sounds go through the desktop's sound server; on
# wlroots desktops (sway, Hyprland) the paste keys go through wtype, and on
# GNOME and KDE through the desktop's RemoteDesktop portal; Qt's Wayland
# platform serves a session without XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pipewire-pulse | pulseaudio, wtype, xdg-desktop-portal, qt6-wayland")
# Building whisper-server for the user, and the tray on GNOME.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "git, cmake, g++, make, gnome-shell-extension-appindicator")

include(CPack)
