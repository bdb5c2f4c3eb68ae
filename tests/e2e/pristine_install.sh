#!/usr/bin/env bash
# The package as a player's apt installs it: into a pristine Debian 12 root
# (debootstrap, minbase), `apt-get install ./picture-puzzle_*.deb` with the
# default settings, then checked: what the recommendations brought (the
# Wayland plugin, Qt's translations), the program where the menu entry looks
# for it, and the game standing for a few seconds on Qt's offscreen platform.
# Needs root and Debian's archive; the root is made once and copied for each
# run, so a run installs into a root nothing was installed into before.
#
#   pristine_install.sh DEB [CACHE]     (CACHE: default /var/tmp/picture-puzzle-pristine)
set -euo pipefail

deb=$(realpath "$1")
cache=${2:-/var/tmp/picture-puzzle-pristine}
fail() { echo "FAIL: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "debootstrap and chroot need root"
command -v debootstrap >/dev/null || fail "debootstrap is not installed (make pristine-install installs it)"

if [ ! -x "$cache/base/bin/sh" ]; then
    rm -rf "$cache/base"
    mkdir -p "$cache"
    debootstrap --variant=minbase bookworm "$cache/base" http://deb.debian.org/debian >"$cache/debootstrap.log" \
        || fail "debootstrap failed: see $cache/debootstrap.log"
fi
root=$(mktemp -d /var/tmp/pristine-root.XXXXXX)
mounted=()
cleanup() {
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount "${mounted[i]}" 2>/dev/null || true; done
    rm -rf "$root"
}
trap cleanup EXIT
cp -a "$cache/base/." "$root/"
for d in proc sys dev dev/pts; do
    mount --bind "/$d" "$root/$d"
    mounted+=("$root/$d")
done
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/"
# The PATH a Debian login gives, games included.
in_root() { chroot "$root" env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin:/usr/local/games:/usr/games HOME=/root "$@"; }

in_root apt-get update -q >/dev/null || fail "apt-get update failed in the root"
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "/tmp/$(basename "$deb")" >"$root/install.log" 2>&1 \
    || { tail -20 "$root/install.log" >&2; fail "apt-get install of the package failed"; }

# shellcheck disable=SC2016 # dpkg-query's own field, not the shell's
installed() { in_root dpkg-query -W -f '${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
for p in picture-puzzle qt6-wayland qt6-translations-l10n; do
    installed "$p" || fail "$p is not installed after apt-get install of the package"
done
ls "$root"/usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so >/dev/null 2>&1 \
    || fail "no Wayland platform plugin in the root"
exec_line=$(sed -n 's/^Exec=//p' "$root"/usr/share/applications/*.desktop | head -n 1)
program=$(in_root sh -c "command -v ${exec_line%% *}") || fail "the menu entry's program '${exec_line%% *}' is not on PATH"

# Still running when stopped (124) is what a game that stood up does.
status=0
in_root env XDG_RUNTIME_DIR=/tmp QT_QPA_PLATFORM=offscreen timeout 5 "$program" >"$root/game.log" 2>&1 || status=$?
[ "$status" -eq 124 ] || { cat "$root/game.log" >&2; fail "the installed game ended with $status before 5 s"; }
echo "pristine install: $(basename "$deb") installed with qt6-wayland and qt6-translations-l10n; $program ran 5 s"
