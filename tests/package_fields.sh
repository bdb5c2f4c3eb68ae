#!/usr/bin/env bash
# The Debian package's control fields as apt reads them: packs the build
# with CPack into a folder of its own and reads the .deb with dpkg-deb.
#
#   package_fields.sh <build-dir>
set -uo pipefail

build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$tmp" >"$tmp/cpack.log" 2>&1) || { cat "$tmp/cpack.log" >&2; fail "cpack"; }
shopt -s nullglob
debs=("$tmp"/picture-puzzle_*.deb)
[ ${#debs[@]} -eq 1 ] || fail "expected one package, found: ${debs[*]}"
deb=${debs[0]}

# One name a line, without versions or alternatives' bars.
names() { dpkg-deb -f "$deb" "$1" | tr ',|' '\n\n' | sed 's/(.*//; s/^ *//; s/ *$//' | grep -v '^$'; }
has() { names "$1" | grep -qx "$2" || fail "$1 lacks $2: $(dpkg-deb -f "$deb" "$1")"; }

[ "$(dpkg-deb -f "$deb" Package)" = picture-puzzle ] || fail "package name: $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "section: $(dpkg-deb -f "$deb" Section)"
# What Qt loads at run time and no library scan can see.
for p in qt6-qpa-plugins fonts-wqy-zenhei fonts-dejavu-core libqt6widgets6; do has Depends "$p"; done
# A native window on a Wayland desktop, Qt's texts in the player's language.
for p in qt6-wayland qt6-translations-l10n; do has Recommends "$p"; done
# Recommended, not required: the game runs without them.
for p in qt6-wayland qt6-translations-l10n; do
    names Depends | grep -qx "$p" && fail "Depends names $p, which the game can do without"
done
echo PASS
