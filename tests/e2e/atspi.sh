#!/usr/bin/env bash
# The installed game read and played over AT-SPI, as a screen reader does:
# run inside a session bus of its own (dbus-run-session) on the X display in
# DISPLAY. Starts the accessibility bus, switches it on as a desktop does
# when a screen reader starts, runs the game, reads its tree and presses the
# tile beside the blank (atspi.py), sees on screen that the blank moved
# there, and closes the game.
#
#   dbus-run-session -- atspi.sh <launcher> <probe> <work dir> <caption>
set -uo pipefail

launcher=$1 probe=$2 work=$3 caption=$4
here=$(cd "$(dirname "$0")" && pwd)
bus_pid='' game_pid=''
cleanup() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
    [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null
    wait 2>/dev/null
}
trap cleanup EXIT

fail() {
    echo "FAIL: AT-SPI: $*" >&2
    for log in bus game; do
        [ -s "$work/atspi-$log.log" ] && { echo "--- atspi-$log.log" >&2; cat "$work/atspi-$log.log" >&2; }
    done
    exit 1
}

/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/atspi-bus.log" 2>&1 &
bus_pid=$!
up=''
for _ in $(seq 100); do
    gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
        --method org.a11y.Bus.GetAddress >/dev/null 2>&1 && { up=yes; break; }
    sleep 0.1
done
[ -n "$up" ] || fail "the accessibility bus did not start"
gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
    --method org.freedesktop.DBus.Properties.Set org.a11y.Status IsEnabled '<true>' >/dev/null ||
    fail "cannot switch the accessibility bus on"

(cd "$work/elsewhere" && QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 exec "$launcher") >"$work/atspi-game.log" 2>&1 &
game_pid=$!

told=$(/usr/bin/python3 "$here/atspi.py" picture-puzzle "$caption") || fail "the tree or the press (above)"
read -r pressed blank <<<"$told"

# What the screen shows: the blank where the pressed tile was.
win=''
for _ in $(seq 100); do
    win=$(xdotool search --onlyvisible --pid "$game_pid" 2>/dev/null | head -n 1)
    [ -n "$win" ] && break
    sleep 0.1
done
[ -n "$win" ] || fail "no window of the game"
now=''
for _ in $(seq 50); do
    import -window "$win" "$work/atspi.png" 2>/dev/null && now=$("$probe" blank "$work/atspi.png" 2>/dev/null) &&
        [ "$now" = "$pressed" ] && break
    sleep 0.2
done
[ "$now" = "$pressed" ] || fail "pressed the tile at cell $pressed beside the blank at $blank; the screen shows the blank at ${now:-no single cell}"

"$probe" close "$win" || fail "cannot ask the window to close"
for _ in $(seq 300); do
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$game_pid" 2>/dev/null && fail "the game is still running after closing its window"
rc=0
wait "$game_pid" || rc=$?
game_pid=''
[ "$rc" -eq 0 ] || fail "the game exited with $rc"
echo "AT-SPI: pressed the tile at cell $pressed, the blank moved there from $blank"
