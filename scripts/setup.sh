#!/usr/bin/env bash
# Installs what building, running and testing the game need, from Debian's
# packages. Quiet and quick when everything is already there.
set -euo pipefail

packages=(
    cmake g++ make pkg-config
    qt6-base-dev libgl-dev      # Qt 6 Widgets (its CMake files need the GL headers)
    qt6-base-private-dev        # a test adds a screen of another scale to Qt's offscreen platform
    qt6-qpa-plugins             # the X11 platform plugin, to open a real window
    qt6-translations-l10n       # Qt's own texts (file dialog, box buttons) in the player's language
    fonts-wqy-zenhei            # Traditional Chinese glyphs for the captions
    fonts-dejavu-core           # the sans-serif and fixed-pitch stand-in faces
    xvfb xdotool x11-utils      # the end-to-end test: a private X server, mouse clicks, window names and sizes
    at-spi2-core python3-pyatspi dbus-daemon libglib2.0-bin  # the end-to-end test reads the window as a screen reader does: the accessibility bus, its Python client, a session bus, gdbus
    openbox                     # the end-to-end test's window manager: frames, placement and hints
    imagemagick                 # the end-to-end test's screenshots (import)
    qt6-wayland sway grim jq    # the end-to-end test on Wayland: Qt's plugin, a headless compositor, its screenshots, its window tree
    libwayland-dev              # the end-to-end test's probe clicks on Wayland through a pointer of its own
    libxcb1-dev                 # the end-to-end test's probe asks the window to close, as a window manager would
    desktop-file-utils          # desktop-file-validate checks the installed desktop entry
    appstream                   # appstreamcli validate checks the installed AppStream metainfo
    man-db                      # man renders the installed manual page, warnings and all
    dpkg-dev                    # dpkg-shlibdeps, so `make package` finds the .deb's library dependencies
    valgrind                    # the decoder's corpus run under memcheck: no pixel left unwritten
)
# Callers may name more, for one command only (`make bench` adds Google
# Benchmark and the X11 headers its start-up harness watches the window with).
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
