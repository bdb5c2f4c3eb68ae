#!/usr/bin/env bash
# Wake-ups a second of the game beside a bare Qt window, in real windows on
# a private Xvfb server with Openbox: the voluntary context switches of all
# of a program's threads over SECONDS (/proc/<pid>/task/*/status), shown,
# minimised (xdotool windowminimize) and, for the game, after a win (solved
# in free-move mode by drags, each tile found by its likeness to the preview,
# the box confirmed). Prints each figure beside its target.
#
#   wakeups.sh [--seconds N] GAME BARE
set -uo pipefail

seconds=30
[ "${1:-}" = --seconds ] && { seconds=$2; shift 2; }
game=$1 bare=$2
tmp=$(mktemp -d)
xvfb_pid='' wm_pid='' pid=''
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "wakeups: $*" >&2; exit 1; }

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do grep -q '^[0-9]\+$' "$tmp/display" && break; sleep 0.1; done
grep -q '^[0-9]\+$' "$tmp/display" || fail "Xvfb did not start"
export DISPLAY=:$(cat "$tmp/display")
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
openbox --sm-disable >"$tmp/wm.log" 2>&1 &
wm_pid=$!
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done

# Switches a second over $seconds, after a second to settle; the threads'
# own shares in $tmp/threads.
snapshot() {
    local f
    for f in /proc/"$pid"/task/*; do
        printf '%s\t%s\n' "$(cat "$f/comm")" "$(awk '/^voluntary_ctxt_switches/ { print $2 }' "$f/status")"
    done
}
rate() {
    sleep 1
    kill -0 "$pid" 2>/dev/null || fail "the program ended: $(cat "$tmp/program.log")"
    snapshot >"$tmp/before"
    sleep "$seconds"
    snapshot >"$tmp/after"
    awk -F'\t' -v s="$seconds" 'NR == FNR { was[$1] += $2; next } { now[$1] += $2 }
        END { for (t in now) if (now[t] > was[t]) printf " %s %.2f", t, (now[t] - was[t]) / s }' \
        "$tmp/before" "$tmp/after" >"$tmp/threads"
    awk -F'\t' -v s="$seconds" 'NR == FNR { a += $2; next } { b += $2 } END { printf "%.2f", (b - a) / s }' \
        "$tmp/before" "$tmp/after"
}

start() {
    "$1" >"$tmp/program.log" 2>&1 &
    pid=$!
    win=''
    for _ in $(seq 300); do
        win=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1)
        [ -n "$win" ] && break
        sleep 0.1
    done
    [ -n "$win" ] || fail "$1 showed no window"
    sleep 1
}
stop() { kill "$pid"; wait "$pid" 2>/dev/null; pid=''; }

# Tile at each of the 3 x 3 cells, by the preview's cell it looks most like:
# prints nine home numbers, cell by cell.
board_tiles() {
    local c h
    import -window "$win" "$tmp/shot.png" 2>/dev/null || return 1
    for c in $(seq 0 8); do
        convert "$tmp/shot.png" -crop "130x130+$((c % 3 * 170 + 20))+$((50 + c / 3 * 170 + 20))" +repage -resize 16x16! "$tmp/cell$c.png"
        convert "$tmp/shot.png" -crop "51x51+$((532 + c % 3 * 200 / 3 + 8))+$((284 + c / 3 * 200 / 3 + 8))" +repage -resize 16x16! "$tmp/home$c.png"
    done
    for c in $(seq 0 8); do
        for h in $(seq 0 8); do
            echo "$(compare -metric RMSE "$tmp/cell$c.png" "$tmp/home$h.png" null: 2>&1 | cut -d' ' -f1) $c $h"
        done
    done | sort -g | awk '!(($2) in cell) && !(($3) in home) { cell[$2] = $3; home[$3] = 1 }
        END { for (c = 0; c < 9; ++c) printf "%s ", cell[c] }'
}
centre() { echo "$(($1 % 3 * 170 + 85)) $((50 + $1 / 3 * 170 + 85))"; }

win_the_game() {
    local tiles c t x y x2 y2 box
    xdotool mousemove --window "$win" 656 16 click 1 # free-move mode
    sleep 0.5
    for _ in $(seq 12); do
        read -r -a tiles <<<"$(board_tiles)" || return 1
        for c in $(seq 0 8); do
            t=${tiles[$c]}
            [ "$t" = "$c" ] && continue
            # Tile t goes home: dragged from cell c onto cell t.
            read -r x y <<<"$(centre "$c")"
            read -r x2 y2 <<<"$(centre "$t")"
            xdotool mousemove --window "$win" "$x" "$y" mousedown 1 sleep 0.1 \
                mousemove --window "$win" $(((x + x2) / 2)) $(((y + y2) / 2)) sleep 0.1 \
                mousemove --window "$win" "$x2" "$y2" sleep 0.1 mouseup 1
            sleep 0.3
            break
        done
        box=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -vx "$win" | head -n 1)
        if [ -n "$box" ]; then
            xdotool windowactivate --sync "$box" 2>/dev/null
            xdotool key --clearmodifiers Return
            sleep 0.5
            return 0
        fi
    done
    return 1
}

# Each figure with its threads' shares beside it.
measure() {
    local r
    r=$(rate)
    echo "$r$(cat "$tmp/threads")"
}
start "$bare"
bare_shown=$(measure)
bare_minimised=$(xdotool windowminimize --sync "$win"; measure)
stop

start "$game"
game_shown=$(measure)
game_minimised=$(xdotool windowminimize --sync "$win"; measure)
xdotool windowactivate --sync "$win" 2>/dev/null || xdotool windowmap --sync "$win"
game_back=$(measure)
win_the_game || fail "could not win the game"
game_won=$(measure)
# Within the half minute after the box one timer fires, once: Qt's (the bare
# window, with no game in it, has the same one-off some 30 s after it first
# draws). The game at rest after a win is the half minute after that.
game_settled=$(measure)
stop

within() { awk -v v="${1%% *}" -v t="$2" 'BEGIN { exit !(v <= t) }' && echo met || echo "**missed**"; }
row() { printf '  %-28s %-40s bare window %-28s %s\n' "$1" "$2" "$3" "$4"; }
echo "Wake-ups a second (voluntary switches of all threads over $seconds s, by thread), Xvfb + Openbox:"
row shown "$game_shown" "$bare_shown" "target <= 4.5: $(within "$game_shown" 4.5)"
row minimised "$game_minimised" "$bare_minimised" "target <= 0.2: $(within "$game_minimised" 0.2)"
row "shown again" "$game_back" "" ""
row "after a win (box confirmed)" "$game_won" "" "(Qt's one-off timer within it)"
row "after a win, the next $seconds s" "$game_settled" "" "target 0: $(within "$game_settled" 0)"
