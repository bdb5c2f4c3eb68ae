#!/usr/bin/env bash
# A desktop for playing by ear, by hand (not part of `make test`): run in a
# session bus of its own (dbus-run-session). A private X server with Openbox,
# the accessibility bus switched on and the desktop's screen reader switch set
# (org.a11y.Status ScreenReaderEnabled, as GNOME's setting sets it), then the
# player given, which starts Orca and the game itself.
#
#   dbus-run-session -- session.sh <work dir> <game> <player> [args...]
#
# Orca speaks into its debug log only (no speech server), which the player
# reads: the log has every utterance.
set -uo pipefail

work=$1 game=$2
shift 2
mkdir -p "$work/home" "$work/run"
chmod 700 "$work/run"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/run
# Orca then finds no speech server and only logs what it would say; a speech
# module of speech-dispatcher's was seen to hang Orca 48 after its first words.
export SPEECHD_ADDRESS=unix_socket:/nonexistent/speechd.sock

pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    wait 2>/dev/null
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "FAIL: Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(cat "$work/display")
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)

/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/bus.log" 2>&1 &
pids+=($!)
status() {
    gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
        --method org.freedesktop.DBus.Properties.Set org.a11y.Status "$1" '<true>' >/dev/null
}
for _ in $(seq 100); do status IsEnabled 2>/dev/null && break; sleep 0.1; done
status IsEnabled || { echo "FAIL: the accessibility bus did not start" >&2; exit 1; }
# From at-spi2-core 2.61 there is no such switch: IsEnabled then follows the
# assistive technologies that listen.
status ScreenReaderEnabled 2>/dev/null || echo "(no ScreenReaderEnabled here: at-spi2-core 2.61 or later)"

export GAME=$game WORK=$work
"$@"
