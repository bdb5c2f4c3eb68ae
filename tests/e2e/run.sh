#!/usr/bin/env bash
# The installed game in a real X window (Xvfb, with Openbox as the window
# manager): installs the build into a temporary prefix, starts the launcher
# from an unrelated folder, and checks the window, its frame's place and its
# hints and icon sizes, the board, the lists under a slow click and the
# wheel, a slide by mouse, the exit code of closing it, the window read over
# AT-SPI as a screen reader reads it and a tile pressed there (atspi.sh), and
# the error box when the first picture is missing; at twice the scale, on a screen smaller than the
# window, its size and the frame's top-left on the screen, and on a second
# screen that holds it, its size, the frame's place, the board, a slide by
# mouse and a clean close; on one screen cut into two monitors at 100 % and
# 200 %, moved from the first to the second, its size there, the board and
# its preview drawn anew at that scale, a slide by mouse, its size back on
# the first, and a clean close. Then the same game on native Wayland, under
# a headless sway that turns the window to client-side decoration once it is
# shown: its client area whole inside Qt's title bar and borders, its app_id,
# the board, a slide by mouse, a clean close; and under a headless weston,
# which, as GNOME, offers no server-side decoration at all: the window as it
# first shows, Qt's title bar above the whole client area, and the board.
#
#   run.sh <build-dir> <probe> [screenshot.png]
#
# Exit 77 (skipped) only when Xvfb, or sway or weston after all else passed,
# cannot start at all.
set -uo pipefail

build=$1 probe=$2 keep_shot=${3:-}
caption='拼圖樂 by its authors'      # the main window
title='拼圖樂  by its authors'       # the application title, on the error box
# The first line of the list of built-in pictures.
first_picture=$(grep -v '^#' "$(dirname "$0")/../../assets/pictures.txt" | head -n 1 | cut -f 1)

tmp=$(mktemp -d)
wl=''
xvfb_pids=() game_pid='' sway_pid='' weston_pid=''
wm_pids=()
cleanup() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
    for pid in "${wm_pids[@]}"; do kill "$pid" 2>/dev/null; done
    [ -n "$sway_pid" ] && kill "$sway_pid" 2>/dev/null
    [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null
    for pid in "${xvfb_pids[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$tmp"
    [ -n "$wl" ] && rm -rf "$wl"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() {
    echo "FAIL: $*" >&2
    for log in xvfb wm game sway weston; do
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
wm_class=$(sed -n 's/^StartupWMClass=//p' "$entry")
[ -n "$wm_class" ] || fail "$entry has no StartupWMClass"
for size in 16 32 48 64 128 256; do
    icon=$tmp/prefix/share/icons/hicolor/${size}x${size}/apps/picture-puzzle.png
    [ "$(identify -format '%m %wx%h' "$icon" 2>/dev/null)" = "PNG ${size}x${size}" ] || fail "no ${size} px PNG at $icon"
done

# A free display, chosen by the server itself, so parallel runs do not collide.
# The server counts as started only once a client can talk to it; a server
# that dies during its start (it happens on a loaded machine) is started anew.
# Arguments: the file for the display's number, then the server's screens.
start_xvfb() {
    local file=$1 pid
    shift
    : >"$file"
    # -noreset: a server that resets as its last client leaves refuses the next one for a moment.
    Xvfb -displayfd 3 "$@" -nolisten tcp -noreset 3>"$file" 2>>"$tmp/xvfb.log" &
    pid=$!
    xvfb_pids+=("$pid")
    for _ in $(seq 100); do
        grep -q '^[0-9]\+$' "$file" 2>/dev/null && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    grep -q '^[0-9]\+$' "$file" 2>/dev/null || return 1
    for _ in $(seq 50); do
        xdpyinfo -display ":$(cat "$file")" >/dev/null 2>&1 && return 0
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}
# Three tries; false when none answered.
xvfb_up() {
    for attempt in 1 2 3; do
        start_xvfb "$@" && return 0
        kill "${xvfb_pids[-1]}" 2>/dev/null
        wait "${xvfb_pids[-1]}" 2>/dev/null
        unset 'xvfb_pids[-1]'
        echo "Xvfb attempt $attempt did not answer" >>"$tmp/xvfb.log"
    done
    return 1
}
# Screen 0 is smaller than the window at twice the scale, screen 1 holds it.
# A second server has one screen, cut into two monitors below: Qt counts
# every screen of a server among its screens, so only there are the two
# monitors Qt's first two.
started=''
xvfb_up "$tmp/display" -screen 0 1280x1024x24 -screen 1 2560x1600x24 &&
    xvfb_up "$tmp/display-wide" -screen 0 3840x1600x24 && started=yes
if [ -z "$started" ]; then
    echo "SKIP: Xvfb did not start:" >&2
    cat "$tmp/xvfb.log" >&2
    exit 77
fi
small=:$(cat "$tmp/display").0 large=:$(cat "$tmp/display").1 wide=:$(cat "$tmp/display-wide")
export DISPLAY=$small
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
export XDG_RUNTIME_DIR=$tmp/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR" "$tmp/elsewhere"

# Two monitors side by side on the wide server, as a desktop shows a 100 %
# monitor beside a 200 % laptop on one X screen: LEFT (the screen's own
# output, first) 1280 x 1024 at 0,0, RIGHT 2560 x 1600 at 1280,0. Before the
# window manager starts, so that it knows them.
xrandr -display "$wide" --setmonitor LEFT 1280/339x1024/271+0+0 screen >/dev/null &&
    xrandr -display "$wide" --setmonitor RIGHT 2560/677x1600/423+1280+0 none >/dev/null ||
    fail "xrandr cannot cut $wide into two monitors"

# A window manager that honours the window's hints, and frames it: one on
# each screen, as Openbox manages one.
for screen in "$small" "$large" "$wide"; do
    DISPLAY=$screen openbox --sm-disable >>"$tmp/wm.log" 2>&1 &
    wm_pids+=($!)
done
for screen in "$small" "$large" "$wide"; do
    for _ in $(seq 100); do
        xprop -display "$screen" -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        for pid in "${wm_pids[@]}"; do kill -0 "$pid" 2>/dev/null || fail "openbox did not start"; done
        sleep 0.1
    done
    xprop -display "$screen" -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || fail "openbox did not come up on $screen"
done

# LANG=C: the locale in which the legacy title once came out garbled.
# Arguments: more of the environment, as NAME=value.
start_game() {
    (cd "$tmp/elsewhere" && LANG=C LC_ALL='' exec env "$@" "$launcher") >"$tmp/game.log" 2>&1 &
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
# Whether window $1's client area becomes $2 (WxH) within five seconds.
size_becomes() {
    for _ in $(seq 50); do
        [ "$(size_of "$1")" = "$2" ] && return 0
        sleep 0.1
    done
    return 1
}

# Prints the cell of the blank in window $1 at the whole display scale $2
# (1 unless given) once the screenshot shows exactly one.
blank_cell() {
    local cell
    for _ in $(seq 50); do
        import -window "$1" "$tmp/shot.png" 2>/dev/null && cell=$("$probe" blank "$tmp/shot.png" "${2:-1}" 2>"$tmp/probe.log") && { echo "$cell"; return 0; }
        sleep 0.2
    done
    cat "$tmp/probe.log" >&2
    return 1
}

# A neighbour of the blank cell $1 on the 3 x 3 board.
beside() {
    if [ $(($1 % 3)) -gt 0 ]; then echo $(($1 - 1)); else echo $(($1 + 1)); fi
}

# The centre of cell $1, in device pixels of the client area at scale $2: the
# board is 512 x 512 logical pixels at the top 50, its tiles 170 wide.
cell_centre() {
    echo "$((($1 % 3 * 170 + 85) * $2)) $(((50 + $1 / 3 * 170 + 85) * $2))"
}

# Clicks the tile beside the blank cell $2 of window $1 at scale $3 and waits
# for the blank to move there. $4 starts the messages.
slide_beside_blank() {
    local target x y now moved=''
    target=$(beside "$2")
    read -r x y <<<"$(cell_centre "$target" "$3")"
    xdotool mousemove --window "$1" "$x" "$y" click 1
    for _ in $(seq 50); do
        now=$(blank_cell "$1" "$3") || fail "$4the board lost its blank cell after the click"
        [ "$now" = "$target" ] && { moved=yes; break; }
        sleep 0.1
    done
    [ -n "$moved" ] || fail "$4clicked cell $target next to the blank at $2; the blank stayed at $now"
}

# Waits for the window manager to frame window $1, whose client area is $2 x
# $3, and checks that the frame's centre is within a pixel of $4,$5.
frame_centred() {
    local ext l r t b x y cx cy c=''
    for _ in $(seq 50); do
        ext=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
        if [ -n "$ext" ]; then
            IFS=, read -r l r t b <<<"$ext"
            x=$(xwininfo -id "$1" | awk '/Absolute upper-left X/ { print $4 }')
            y=$(xwininfo -id "$1" | awk '/Absolute upper-left Y/ { print $4 }')
            cx=$((x - l + ($2 + l + r) / 2)) cy=$((y - t + ($3 + t + b) / 2)) c=$cx,$cy
            [ $((cx - $4)) -ge -1 ] && [ $((cx - $4)) -le 1 ] && [ $((cy - $5)) -ge -1 ] && [ $((cy - $5)) -le 1 ] && return 0
        fi
        sleep 0.1
    done
    echo "${c:-unknown}"
    return 1
}

# --- the game starts, shows the board, slides, and closes -------------------
start_game
main=$(window_named "$caption") || { windows >&2; cat "$tmp/game.log" >&2; fail "no window titled '$caption'"; }
[ "$(size_of "$main")" = 776x591 ] || fail "client area is $(size_of "$main"), not 776x591"

# The frame, once the window manager has put one round the window, is centred
# on the 1280 x 1024 screen.
c=$(frame_centred "$main" 776 591 640 512) || fail "the frame's centre is at $c, not at the screen's centre 640,512"

# Hints: a class that the desktop entry names, an icon name, no maximising.
class=$(xprop -id "$main" WM_CLASS | sed -n 's/.*= //p')
[ "$class" = "\"picture-puzzle\", \"$wm_class\"" ] || fail "WM_CLASS is $class; the desktop entry's StartupWMClass is $wm_class"
xprop -id "$main" _NET_WM_ICON_NAME | grep -qF "= \"$title\"" || fail "icon name: $(xprop -id "$main" _NET_WM_ICON_NAME)"
# The legacy title, as a program in a UTF-8 locale decodes it, whatever its type.
wm_name=$(LC_ALL=C.UTF-8 xprop -id "$main" WM_NAME)
case "$wm_name" in "WM_NAME(STRING) = \"$caption\"" | "WM_NAME(COMPOUND_TEXT) = \"$caption\"") ;;
    *) fail "the game started under LANG=C; WM_NAME reads: $wm_name" ;; esac
# The icon at every size the desktop's icons come in, for title bars and
# task switchers that enlarge it.
icons=$(xprop -len 1048576 -id "$main" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | tr -dc '0-9 x\n' | tr -d ' ' | sort -n | tr '\n' ' ')
[ "$icons" = "16x16 32x32 48x48 64x64 128x128 256x256 " ] || fail "_NET_WM_ICON holds the sizes '$icons', not 16 to 256"
actions=$(xprop -id "$main" _NET_WM_ALLOWED_ACTIONS)
case "$actions" in *MAXIMIZE*) fail "the window manager may maximise the window: $actions" ;; esac
# Full screen asked for from outside is refused: the size stays.
"$probe" fullscreen "$main" || fail "cannot ask for full screen"
for _ in $(seq 10); do
    sleep 0.1
    [ "$(size_of "$main")" = 776x591 ] || fail "full screen: the client area became $(size_of "$main")"
done
xprop -id "$main" _NET_WM_STATE | grep -q FULLSCREEN && fail "the window stayed full screen"

blank=$(blank_cell "$main") || fail "the screenshot does not show a board with one blank cell"
[ -n "$keep_shot" ] && cp "$tmp/shot.png" "$keep_shot"

# How many pixels of two pictures differ. ImageMagick 7 adds the normalised
# figure in brackets ("0 (0)"); the count is the first word either way.
pixels_differ() {
    local out
    out=$(compare -metric AE "$1" "$2" null: 2>&1)
    echo "${out%% *}"
}

# The board as it is now, to see that neither a slow click on a list nor the
# wheel over one without the focus deals a new game.
board() { import -window "$main" -crop 512x512+0+50 +repage "$1" 2>/dev/null; }
same_board() {
    board "$tmp/after.png" || return 1
    [ "$(pixels_differ "$tmp/before.png" "$tmp/after.png")" = 0 ]
}
board "$tmp/before.png" || fail "no screenshot of the board"
# The picture list has no focus yet (the first list has): the wheel over it
# does nothing. A click gives a list the focus, so the wheel goes first.
xdotool mousemove --window "$main" 300 24 click 5 click 5 click 5 click 4
for list_x in 120 300; do
    xdotool mousemove --window "$main" "$list_x" 24 mousedown 1 sleep 1 mouseup 1
    xdotool key --clearmodifiers Escape
done
sleep 0.5
windows | awk -F'\t' -v n="$caption" '$2 != n' | grep -q . && fail "a list opened another window: $(windows)"
same_board || fail "a slow click on a list or the wheel over one changed the board"

slide_beside_blank "$main" "$blank" 1 ""

"$probe" close "$main" || fail "cannot ask the window to close"
expect_clean_exit "closing the window"

# --- read and played over AT-SPI, in a session bus of its own ----------------
dbus-run-session -- bash "$(dirname "$0")/atspi.sh" "$launcher" "$probe" "$tmp" "$caption" \
    >"$tmp/atspi.out" 2>"$tmp/atspi.err" || { cat "$tmp/atspi.err" >&2; fail "read through assistive technology"; }

# --- at twice the scale, on a screen smaller than the window ----------------
# 1552 x 1182 device pixels on the 1280 x 1024 screen: the frame starts at
# the screen's top-left, so the title bar stays within reach (a device pixel
# off, where a one-pixel border is half a pixel of the window's own).
start_game QT_SCALE_FACTOR=2
main=$(window_named "$caption") || { windows >&2; cat "$tmp/game.log" >&2; fail "scale 2: no window titled '$caption'"; }
[ "$(size_of "$main")" = 1552x1182 ] || fail "scale 2: client area is $(size_of "$main"), not 1552x1182"
on_screen=''
for _ in $(seq 50); do
    ext=$(xprop -id "$main" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
    if [ -n "$ext" ]; then
        IFS=, read -r l r t b <<<"$ext"
        fx=$(($(xwininfo -id "$main" | awk '/Absolute upper-left X/ { print $4 }') - l))
        fy=$(($(xwininfo -id "$main" | awk '/Absolute upper-left Y/ { print $4 }') - t))
        [ "$fx" -ge 0 ] && [ "$fx" -le 1 ] && [ "$fy" -ge 0 ] && [ "$fy" -le 1 ] && { on_screen=yes; break; }
    fi
    sleep 0.1
done
[ -n "$on_screen" ] || fail "scale 2: the frame's top-left is at ${fx:-?},${fy:-?}, not at the screen's 0,0"
"$probe" close "$main" || fail "scale 2: cannot ask the window to close"
expect_clean_exit "closing the window at scale 2"

# --- at twice the scale, on a screen that holds the window ------------------
# The 2560 x 1600 screen: the frame is centred, and the board and the mouse
# work in device pixels, two to each of the window's own.
export DISPLAY=$large
start_game QT_SCALE_FACTOR=2
main=$(window_named "$caption") || { windows >&2; cat "$tmp/game.log" >&2; fail "scale 2, large screen: no window titled '$caption'"; }
[ "$(size_of "$main")" = 1552x1182 ] || fail "scale 2, large screen: client area is $(size_of "$main"), not 1552x1182"
c=$(frame_centred "$main" 1552 1182 1280 800) || fail "scale 2, large screen: the frame's centre is at $c, not at the screen's centre 1280,800"
blank=$(blank_cell "$main" 2) || fail "scale 2, large screen: the screenshot does not show a board with one blank cell"
# The preview, which every game shows the same, as drawn at scale 2: what a
# window moved to a 200 % monitor must show too.
import -window "$main" -crop 400x400+1064+568 +repage "$tmp/preview-2.png" 2>/dev/null || fail "scale 2, large screen: no screenshot of the preview"
slide_beside_blank "$main" "$blank" 2 "scale 2, large screen: "
"$probe" close "$main" || fail "scale 2, large screen: cannot ask the window to close"
expect_clean_exit "closing the window at scale 2 on the large screen"

# --- moved from a 100 % monitor to a 200 % one of the same screen -----------
# Qt numbers the monitors in xrandr's order: LEFT at 1, RIGHT at 2. The
# window opens on LEFT; moved onto RIGHT it is twice as large in device
# pixels, every part of it there, and its pictures are drawn anew for that
# scale, not the old ones enlarged: the preview, pixel for pixel, as the
# window started at scale 2 draws it.
export DISPLAY=$wide
start_game 'QT_SCREEN_SCALE_FACTORS=1;2'
main=$(window_named "$caption") || { windows >&2; cat "$tmp/game.log" >&2; fail "two monitors: no window titled '$caption'"; }
[ "$(size_of "$main")" = 776x591 ] || fail "two monitors: on the 100 % one the client area is $(size_of "$main"), not 776x591"
xdotool windowmove "$main" 1600 200
size_becomes "$main" 1552x1182 || fail "two monitors: moved to the 200 % one the client area is $(size_of "$main"), not 1552x1182"
blank=$(blank_cell "$main" 2) || fail "two monitors: on the 200 % one the screenshot does not show a board with one blank cell"
same_preview=''
for _ in $(seq 20); do
    import -window "$main" -crop 400x400+1064+568 +repage "$tmp/preview-moved.png" 2>/dev/null &&
        [ "$(pixels_differ "$tmp/preview-2.png" "$tmp/preview-moved.png")" = 0 ] && { same_preview=yes; break; }
    sleep 0.2
done
[ -n "$same_preview" ] || fail "two monitors: on the 200 % one the preview differs from the one drawn at scale 2 in $(pixels_differ "$tmp/preview-2.png" "$tmp/preview-moved.png") pixels"
slide_beside_blank "$main" "$blank" 2 "two monitors, on the 200 % one: "
# And back: the window's own size in device pixels again, the board whole.
xdotool windowmove "$main" 100 100
size_becomes "$main" 776x591 || fail "two monitors: moved back to the 100 % one the client area is $(size_of "$main"), not 776x591"
blank_cell "$main" >/dev/null || fail "two monitors: back on the 100 % one the screenshot does not show a board with one blank cell"
"$probe" close "$main" || fail "two monitors: cannot ask the window to close"
expect_clean_exit "closing the window on the 200 % monitor"
export DISPLAY=$small

# --- without the first picture: only the error box, and a clean end ---------
mv "$tmp/prefix/lib/picture-puzzle/$first_picture" "$tmp/first.bmp" || fail "the first picture is not in the install folder"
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
mv "$tmp/first.bmp" "$tmp/prefix/lib/picture-puzzle/$first_picture"

# --- on Wayland, under a headless sway ---------------------------------------
# sway refuses to run as root; root lends it the unprivileged "nobody". Its
# folder must be one that user can enter; the game, as ourselves, reaches the
# socket by its full path.
wl=$(mktemp -d)
chmod 755 "$wl"
mkdir -m 700 "$wl/run"
# sway decorates a new window itself, then, told so here, turns it to the
# client's own title bar and borders: Qt's, on Wayland.
printf '%s\n' 'output HEADLESS-1 resolution 1280x1024' 'xwayland disable' \
    'for_window [app_id=".*"] border csd' >"$wl/sway.conf"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    chown nobody "$wl/run"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
"${as_user[@]}" env -i PATH="$PATH" HOME="$wl" XDG_RUNTIME_DIR="$wl/run" \
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    sway -c "$wl/sway.conf" >"$tmp/sway.log" 2>&1 &
sway_pid=$!
socket='' ipc=''
for _ in $(seq 100); do
    socket=$(find "$wl/run" -maxdepth 1 -type s -name 'wayland-*' 2>/dev/null | head -n 1)
    ipc=$(find "$wl/run" -maxdepth 1 -type s -name 'sway-ipc.*' 2>/dev/null | head -n 1)
    [ -n "$socket" ] && [ -n "$ipc" ] && break
    kill -0 "$sway_pid" 2>/dev/null || break
    sleep 0.1
done
if [ -z "$socket" ] || [ -z "$ipc" ]; then
    echo "SKIP: the X11 part passed, but sway did not start:" >&2
    cat "$tmp/sway.log" >&2
    exit 77
fi
export SWAYSOCK=$ipc WAYLAND_DISPLAY=$socket
# What a Wayland session sets, an X display (XWayland's there) included: Qt
# chooses its Wayland plugin itself.
(cd "$tmp/elsewhere" && XDG_SESSION_TYPE=wayland exec "$launcher") >"$tmp/game.log" 2>&1 &
game_pid=$!

# The game's window: "app_id<TAB>x,y<TAB>width x height", the place of its
# 776 x 591 client area and the size of the whole window, Qt's title bar and
# borders round the client area, the bottom border as wide as a side.
wl_window() {
    swaymsg -t get_tree -r 2>/dev/null | jq -r --argjson pid "$game_pid" '.. | objects
        | select(.pid? == $pid and .app_id? != null)
        | ((.window_rect.width - 776) / 2 | floor) as $side
        | "\(.app_id)\t\(.rect.x + .window_rect.x + $side),\(.rect.y + .window_rect.y + .window_rect.height - 591 - $side)\t\(.window_rect.width)x\(.window_rect.height)"'
}
# The client area is whole only once the window is larger, by Qt's title bar
# and borders: a window of 776 x 591 draws them inside those pixels. It is
# that size at first, while sway still draws the frame.
win='' size=''
for _ in $(seq 300); do
    win=$(wl_window)
    IFS=$'\t' read -r app_id origin size <<<"$win"
    IFS=x read -r w h <<<"${size:-0x0}"
    [ "$w" -gt 776 ] && [ "$h" -gt 591 ] && break
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
done
[ -n "$win" ] || fail "no window of the game on Wayland"
[ "$app_id" = "$(basename "$entry" .desktop)" ] || fail "app_id is $app_id; the desktop entry is $(basename "$entry")"
[ "$w" -gt 776 ] && [ "$h" -gt 591 ] || fail "on Wayland the window is $size with Qt's title bar and borders: no room for the 776x591 client area"

# The window's place is read anew each time: sway places a window once it is
# mapped.
wl_blank_cell() {
    local cell win origin ox oy
    for _ in $(seq 50); do
        win=$(wl_window)
        origin=$(cut -f2 <<<"$win")
        IFS=, read -r ox oy <<<"$origin"
        grim -g "$ox,$oy 776x591" "$tmp/wl.png" 2>/dev/null && cell=$("$probe" blank "$tmp/wl.png" 2>"$tmp/probe.log") && { echo "$ox,$oy,$cell"; return 0; }
        sleep 0.2
    done
    cat "$tmp/probe.log" >&2
    return 1
}
seen=$(wl_blank_cell) || fail "on Wayland the screenshot does not show a board with one blank cell"
IFS=, read -r ox oy blank <<<"$seen"

# A click beside the blank, from a pointer of the probe's own.
target=$(beside "$blank")
read -r x y <<<"$(cell_centre "$target" 1)"
"$probe" wlclick $((ox + x)) $((oy + y)) 1280 1024 || fail "no click on Wayland"
moved=''
for _ in $(seq 50); do
    now=$(wl_blank_cell) || fail "on Wayland the board lost its blank cell after the click"
    now=${now##*,}
    [ "$now" = "$target" ] && { moved=yes; break; }
    sleep 0.1
done
[ -n "$moved" ] || fail "on Wayland, clicked cell $target next to the blank at $blank; the blank stayed at $now"

swaymsg "[pid=$game_pid] kill" >/dev/null || fail "sway cannot ask the window to close"
expect_clean_exit "closing the window on Wayland"
[ -s "$tmp/game.log" ] && fail "on Wayland the game wrote to its output: $(cat "$tmp/game.log")"
kill "$sway_pid" 2>/dev/null
wait "$sway_pid" 2>/dev/null
sway_pid=''

# --- on Wayland as GNOME shows it, under a headless weston --------------------
# Neither offers server-side decoration: Qt draws its title bar and borders
# round the client area from the first frame on. weston's desktop is one
# colour, so the window is what differs from it; its debug interface lets
# weston-screenshooter take the screen. No on-screen keyboard: it would show
# beside the window.
mkdir -m 700 "$wl/wrun"
[ "$(id -u)" -eq 0 ] && chown nobody "$wl/wrun"
printf '%s\n' '[core]' 'idle-time=0' '[shell]' 'panel-position=none' 'background-color=0xff204060' \
    '[input-method]' 'path=' >"$wl/weston.ini"
# weston 10 (Debian 12) names its software renderer one way, later ones another.
renderer=--renderer=pixman
weston --help 2>&1 | grep -q -- '--renderer' || renderer=--use-pixman
"${as_user[@]}" env -i PATH="$PATH" HOME="$wl" XDG_RUNTIME_DIR="$wl/wrun" \
    weston --config="$wl/weston.ini" --backend=headless-backend.so "$renderer" \
    --width=1280 --height=1024 --debug --socket=wayland-weston >"$tmp/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 100); do
    [ -S "$wl/wrun/wayland-weston" ] && break
    kill -0 "$weston_pid" 2>/dev/null || break
    sleep 0.1
done
if ! [ -S "$wl/wrun/wayland-weston" ]; then
    echo "SKIP: the X11 and sway parts passed, but weston did not start:" >&2
    cat "$tmp/weston.log" >&2
    exit 77
fi
export WAYLAND_DISPLAY=$wl/wrun/wayland-weston
unset SWAYSOCK
(cd "$tmp/elsewhere" && XDG_SESSION_TYPE=wayland exec "$launcher") >"$tmp/game.log" 2>&1 &
game_pid=$!
mkdir "$tmp/weston-shots"
seen='' bounds=''
for _ in $(seq 50); do
    rm -f "$tmp"/weston-shots/*.png
    (cd "$tmp/weston-shots" && weston-screenshooter) >/dev/null 2>&1
    shot=$(find "$tmp/weston-shots" -name '*.png' | head -n 1)
    [ -n "$shot" ] && bounds=$("$probe" window "$shot" "$tmp/wclient.png" 2>"$tmp/probe.log") &&
        seen=$("$probe" blank "$tmp/wclient.png" 2>>"$tmp/probe.log") && break
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.2
done
if [ -z "$seen" ]; then
    cat "$tmp/probe.log" >&2
    fail "under weston the screen does not show the game's window, its whole client area with a board of one blank cell inside Qt's title bar and borders (window: ${bounds:-none})"
fi
read -r _ _ w h <<<"$bounds"
[ "$w" -gt 776 ] && [ "$h" -gt 591 ] || fail "under weston the window is ${w}x$h with Qt's title bar and borders: no room for the 776x591 client area"
kill "$game_pid"
wait "$game_pid" 2>/dev/null
game_pid=''
[ -s "$tmp/game.log" ] && fail "under weston the game wrote to its output: $(cat "$tmp/game.log")"
echo "PASS"
