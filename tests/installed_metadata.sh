#!/usr/bin/env bash
# What desktops, software centres and man read from an install: the AppStream
# metainfo as `appstreamcli validate` judges it, tied to the desktop entry by
# the same id, the manual page as man renders it, the launcher link in games/.
#
#   installed_metadata.sh <build-dir>
set -uo pipefail

build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 || { cat "$tmp/install.log" >&2; fail "cmake --install"; }

shopt -s nullglob
metainfo=("$prefix"/share/metainfo/*.metainfo.xml)
[ ${#metainfo[@]} -eq 1 ] || fail "expected one metainfo file, found: ${metainfo[*]}"
metainfo=${metainfo[0]}
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects $metainfo"

# The component's id, its file name and the desktop entry it launches are one name.
id=$(sed -n 's:^ *<id>\(.*\)</id> *$:\1:p' "$metainfo")
launchable=$(sed -n 's:^ *<launchable type="desktop-id">\(.*\)</launchable> *$:\1:p' "$metainfo")
[ -n "$id" ] || fail "no <id> in $metainfo"
[ "$(basename "$metainfo")" = "$id.metainfo.xml" ] || fail "$metainfo is not named after its id $id"
[ "$launchable" = "$id.desktop" ] || fail "the metainfo launches '$launchable', not $id.desktop"
entry=$prefix/share/applications/$launchable
[ -f "$entry" ] || fail "no desktop entry $entry"
desktop-file-validate "$entry" || fail "desktop-file-validate rejects $entry"
name=$(sed -n 's/^Name=//p' "$entry")
name_tw=$(sed -n 's/^Name\[zh_TW\]=//p' "$entry")
[ -n "$name" ] && [ -n "$name_tw" ] || fail "$entry lacks its English or Traditional Chinese name"
grep -qF "<name>$name</name>" "$metainfo" || fail "the metainfo is not named '$name' like the desktop entry"
grep -qF "<name xml:lang=\"zh_TW\">$name_tw</name>" "$metainfo" || fail "the metainfo is not named '$name_tw' in zh_TW like the desktop entry"

# What the validator lets pass without a word but a software centre shows.
for part in '<summary>' '<summary xml:lang="zh_TW">' '<description>' '<content_rating type="oars-' \
            '<project_license>MIT</project_license>' '<screenshot type="default">'; do
    grep -qF "$part" "$metainfo" || fail "the metainfo has no $part"
done

# The manual page: compressed without a stored name or time, rendered without a warning.
page=$prefix/share/man/man6/picture-puzzle.6.gz
[ -f "$page" ] || fail "no manual page at $page"
gzip -t "$page" || fail "$page is not gzip data"
[ "$(od -An -tx1 -j3 -N5 "$page" | tr -d ' ')" = 0000000000 ] || fail "$page stores a file name or a time stamp"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man warns about $page: $warnings"
text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -E UTF-8 -l "$page" 2>/dev/null)
for section in NAME SYNOPSIS DESCRIPTION FILES; do
    grep -qx "$section" <<<"$text" || fail "the manual page has no $section section"
done

launcher=$prefix/games/picture-puzzle
[ -L "$launcher" ] && [ -x "$(readlink -f "$launcher")" ] || fail "$launcher is not a link to the program"
for f in copyright changelog.gz; do
    [ -s "$prefix/share/doc/picture-puzzle/$f" ] || fail "no $f in share/doc/picture-puzzle/"
done
echo PASS
