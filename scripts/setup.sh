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
    x11-xserver-utils           # the end-to-end test cuts one X screen into two monitors (xrandr)
    imagemagick                 # the end-to-end test's screenshots (import)
    qt6-wayland sway grim jq    # the end-to-end test on Wayland: Qt's plugin, a headless compositor, its screenshots, its window tree
    weston                      # the end-to-end test on Wayland as GNOME shows it: a headless compositor that offers no server-side decoration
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

# Another apt or dpkg (on a fresh desktop, the first boot's updates) may hold
# the package locks for minutes. apt-get waits for dpkg's locks when told to,
# but silently, and not at all for the package lists' lock; so each command is
# tried at once, and on a lock we say that we wait and try again, for ten
# minutes at most. apt-get speaks English here so that its lock message can be
# told apart; the settings go through env so that sudo keeps them.
apt_get() {
    local log deadline=$((SECONDS + 600)) timeout=0 held said=""
    log=$(mktemp)
    until $sudo env LC_ALL=C DEBIAN_FRONTEND=noninteractive \
        apt-get -o DPkg::Lock::Timeout=$timeout "$@" 2>"$log"; do
        held=$(sed -n 's/^E: Could not get lock \(.*\)\. It is held by \(.*\)$/\1 is held by \2/p;
                       s/^E: Could not get lock \([^ ]*\).*/\1 is held/p' "$log" | head -n 1)
        if [ -z "$held" ] || [ $SECONDS -ge $deadline ]; then
            cat "$log" >&2
            rm -f "$log"
            return 1
        fi
        if [ -z "$said" ]; then
            echo "Waiting for another package manager to finish: $held (up to 10 minutes)" >&2
            said=1
        fi
        timeout=$((deadline - SECONDS))
        sleep 2
    done
    cat "$log" >&2
    rm -f "$log"
}

apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
