#!/usr/bin/env bash
# The installed game in a real X window (Xvfb): installs the build into a
# temporary prefix, starts the launcher from an unrelated folder, and checks
# the window, the board, a slide by mouse, the exit code of closing it, and
# the error box when the first picture is missing.
#
#   run.sh <build-dir> <probe> [screenshot.png]
#
# Exit 77 (skipped) only when Xvfb cannot start at all.
set -uo pipefail

build=$1 probe=$2 keep_shot=${3:-}
caption='拼圖樂 by its authors'      # the main window
title='拼圖樂  by its authors'       # the application title, on the error box
first_picture='牽牛花.bmp'

tmp=$(mktemp -d)
xvfb_pid='' game_pid=''
cleanup() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() {
    echo "FAIL: $*" >&2
    for log in xvfb game; do
        [ -s "$tmp/$log.log" ] && { echo "--- $log.log" >&2; cat "$tmp/$log.log" >&2; }
    done
    exit 1
}

cmake --install "$build" --prefix "$tmp/prefix" >"$tmp/install.log" 2>&1 || { cat "$tmp/install.log" >&2; fail "cmake --install"; }
launcher=$tmp/prefix/games/picture-puzzle
[ -L "$launcher" ] || fail "$launcher is not a link"
entry=$tmp/prefix/share/applications/org.example.picture_puzzle.desktop
desktop-file-validate "$entry" || fail "desktop-file-validate rejects $entry"
grep -qx 'Name=Picture Puzzle' "$entry" && grep -qx 'Name\[zh_TW\]=拼圖樂' "$entry" || fail "$entry lacks its English or Traditional Chinese name"
grep -qx 'Exec=picture-puzzle' "$entry" || fail "$entry does not start the launcher"
for size in 16 32 48 64 128 256; do
    icon=$tmp/prefix/share/icons/hicolor/${size}x${size}/apps/picture-puzzle.png
    [ "$(identify -format '%m %wx%h' "$icon" 2>/dev/null)" = "PNG ${size}x${size}" ] || fail "no ${size} px PNG at $icon"
done

# A free display, chosen by the server itself, so parallel runs do not collide.
# The server counts as started only once a client can talk to it; a server
# that dies during its start (it happens on a loaded machine) is started anew.
start_xvfb() {
    : >"$tmp/display"
    # -noreset: a server that resets as its last client leaves refuses the next one for a moment.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$tmp/display" 2>>"$tmp/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 100); do
        grep -q '^[0-9]\+$' "$tmp/display" 2>/dev/null && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done
    grep -q '^[0-9]\+$' "$tmp/display" 2>/dev/null || return 1
    for _ in $(seq 50); do
        xdpyinfo -display ":$(cat "$tmp/display")" >/dev/null 2>&1 && return 0
        kill -0 "$xvfb_pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}
started=''
for attempt in 1 2 3; do
    start_xvfb && { started=yes; break; }
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=''
    echo "Xvfb attempt $attempt did not answer" >>"$tmp/xvfb.log"
done
if [ -z "$started" ]; then
    echo "SKIP: Xvfb did not start:" >&2
    cat "$tmp/xvfb.log" >&2
    exit 77
fi
export DISPLAY=:$(cat "$tmp/display")
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
export XDG_RUNTIME_DIR=$tmp/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR" "$tmp/elsewhere"

start_game() {
    (cd "$tmp/elsewhere" && exec "$launcher") >"$tmp/game.log" 2>&1 &
    game_pid=$!
}

# Visible top-level windows of the game, one "id<TAB>name" a line.
windows() {
    local w
    for w in $(xdotool search --onlyvisible --pid "$game_pid" 2>/dev/null); do
        printf '%s\t%s\n' "$w" "$(xdotool getwindowname "$w" 2>/dev/null)"
    done
}

# Prints the id of the visible window named $1, waiting up to 30 s for it.
window_named() {
    local line
    for _ in $(seq 300); do
        line=$(windows | awk -F'\t' -v n="$1" '$2 == n { print $1; exit }')
        [ -n "$line" ] && { echo "$line"; return 0; }
        kill -0 "$game_pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# Waits up to 30 s for the game to end and checks that it exited with 0.
expect_clean_exit() {
    for _ in $(seq 300); do
        kill -0 "$game_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$game_pid" 2>/dev/null && fail "$1: the game is still running"
    local rc=0
    wait "$game_pid" || rc=$?
    game_pid=''
    [ "$rc" -eq 0 ] || { cat "$tmp/game.log" >&2; fail "$1: exit code $rc"; }
}

size_of() {
    xwininfo -id "$1" | awk '/^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 } END { print w "x" h }'
}

# Prints the cell of the blank once the screenshot shows exactly one.
blank_cell() {
    local cell
    for _ in $(seq 50); do
        import -window "$1" "$tmp/shot.png" 2>/dev/null && cell=$("$probe" blank "$tmp/shot.png" 2>"$tmp/probe.log") && { echo "$cell"; return 0; }
        sleep 0.2
    done
    cat "$tmp/probe.log" >&2
    return 1
}

# --- the game starts, shows the board, slides, and closes -------------------
start_game
main=$(window_named "$caption") || { windows >&2; cat "$tmp/game.log" >&2; fail "no window titled '$caption'"; }
# No window manager: the window has no frame, so its size is the client area.
[ "$(size_of "$main")" = 776x591 ] || fail "client area is $(size_of "$main"), not 776x591"

blank=$(blank_cell "$main") || fail "the screenshot does not show a board with one blank cell"
[ -n "$keep_shot" ] && cp "$tmp/shot.png" "$keep_shot"

# A neighbour of the blank on the 3 x 3 board.
row=$((blank / 3)) col=$((blank % 3))
if [ "$col" -gt 0 ]; then target=$((blank - 1)); else target=$((blank + 1)); fi
x=$((target % 3 * 170 + 85)) y=$((50 + target / 3 * 170 + 85))
xdotool mousemove --window "$main" "$x" "$y" click 1
moved=''
for _ in $(seq 50); do
    now=$(blank_cell "$main") || fail "the board lost its blank cell after the click"
    [ "$now" = "$target" ] && { moved=yes; break; }
    sleep 0.1
done
[ -n "$moved" ] || fail "clicked cell $target next to the blank at $blank (row $row); the blank stayed at $now"

"$probe" close "$main" || fail "cannot ask the window to close"
expect_clean_exit "closing the window"

# --- without the first picture: only the error box, and a clean end ---------
rm "$tmp/prefix/lib/picture-puzzle/$first_picture" || fail "the first picture is not in the install folder"
start_game
box=$(window_named "$title") || { windows >&2; cat "$tmp/game.log" >&2; fail "no error box titled '$title'"; }
others=$(windows | awk -F'\t' -v b="$box" '$1 != b')
[ -z "$others" ] || fail "besides the error box, these windows show: $others"
xdotool windowfocus --sync "$box" 2>/dev/null
xdotool key --clearmodifiers Return
for _ in $(seq 300); do
    kill -0 "$game_pid" 2>/dev/null || break
    windows | awk -F'\t' -v n="$caption" '$2 == n { found = 1 } END { exit !found }' && fail "the main window appeared after the error box"
    sleep 0.1
done
expect_clean_exit "confirming the error box"
echo "PASS"
