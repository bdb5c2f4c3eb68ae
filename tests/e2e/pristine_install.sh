#!/usr/bin/env bash
# The package as a player's apt installs it: into a pristine minbase root of
# a Debian release (scripts/debian-root.sh), `apt-get install ./picture-puzzle_*.deb`
# with the default settings, then checked: what the recommendations brought
# (the Wayland plugin, Qt's translations), the program where the menu entry
# looks for it, and the game standing for a few seconds on Qt's offscreen
# platform. Needs root and Debian's archive; the root is made once and
# copied for each run, so a run installs into a root nothing was installed
# into before.
#
#   pristine_install.sh DEB [SUITE]     (SUITE: default this machine's release)
set -euo pipefail
shopt -s extglob

here=$(cd "$(dirname "$0")/../.." && pwd)
deb=$(realpath "$1")
suite=${2:-$(. /etc/os-release && echo "$VERSION_CODENAME")}
# shellcheck source=scripts/debian-root.sh
. "$here/scripts/debian-root.sh"
fail() { echo "FAIL ($suite): $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "making a root and chroot need root"

root_fresh "$suite"
cp "$deb" "$root/tmp/"

in_root apt-get update -q >/dev/null || fail "apt-get update failed in the root"
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "/tmp/$(basename "$deb")" >"$root/install.log" 2>&1 \
    || { tail -20 "$root/install.log" >&2; fail "apt-get install of the package failed"; }

# shellcheck disable=SC2016 # dpkg-query's own field, not the shell's
installed() { in_root dpkg-query -W -f '${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
for p in picture-puzzle qt6-wayland qt6-translations-l10n; do
    installed "$p" || fail "$p is not installed after apt-get install of the package"
done
# libqwayland-generic.so up to Qt 6.9; from 6.10 one libqwayland.so, which
# Debian ships with qtbase's libqt6waylandclient6.
compgen -G "$root/usr/lib/*/qt6/plugins/platforms/libqwayland?(-generic).so" >/dev/null \
    || fail "no Wayland platform plugin in the root"
exec_line=$(sed -n 's/^Exec=//p' "$root"/usr/share/applications/*.desktop | head -n 1)
program=$(in_root sh -c "command -v ${exec_line%% *}") || fail "the menu entry's program '${exec_line%% *}' is not on PATH"

# Still running when stopped (124) is what a game that stood up does.
status=0
in_root env XDG_RUNTIME_DIR=/tmp QT_QPA_PLATFORM=offscreen timeout 5 "$program" >"$root/game.log" 2>&1 || status=$?
[ "$status" -eq 124 ] || { cat "$root/game.log" >&2; fail "the installed game ended with $status before 5 s"; }
echo "pristine install on Debian $suite ($(cat "$root/etc/debian_version")): $(basename "$deb") installed with qt6-wayland and qt6-translations-l10n; $program ran 5 s"
