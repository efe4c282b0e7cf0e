#!/usr/bin/env bash
# The window or the display taken away from under the game. A window destroyed by another client
# (xdotool windowclose) or whose connection a window manager kills (XKillClient, as openbox's "kill"
# does) ends the game as a closed window does: exit 0 and the four closing lines. A display that
# goes away (the X server ended, the Wayland compositor quit) is named in log.txt, followed by the
# closing lines, and the game exits 1. Each on a private display: the tests end it.
source "$(dirname "$0")/helpers/lib.sh" "$@"
source "$(dirname "$0")/helpers/desktop_lib.sh"

stamp='\[[0-9]{2}:[0-9]{2}:[0-9]{2}\] '
prepare_game "$(small_config)"

# ends_as_closed WHAT: the game ended by itself with status 0, its log whole, no X error on stderr.
ends_as_closed() {
    wait_exit 60
    [ "$EXIT_CODE" = 0 ] || fail "$1: exit code $EXIT_CODE: $(cat "$WORK/stderr.txt")"
    closing_lines_ok "$1"
    grep -q "connection to the display" "$WORK/log.txt" && fail "$1: a lost display was logged"
    [ -s "$WORK/stderr.txt" ] && fail "$1: stderr: $(cat "$WORK/stderr.txt")"
    echo "ok: $1"
}

# ends_as_lost WHAT DISPLAY: the display's loss logged before the closing lines, and status 1.
ends_as_lost() {
    wait_exit 60
    [ "$EXIT_CODE" = 1 ] || fail "$1: exit code $EXIT_CODE: $(cat "$WORK/stderr.txt")"
    grep -q -E "^${stamp}The connection to the display $2 was lost$" "$WORK/log.txt" || fail "$1: the loss is not logged"
    [ "$(grep -n "connection to the display" "$WORK/log.txt" | cut -d: -f1)" -lt \
        "$(grep -n "Main loop terminated!" "$WORK/log.txt" | cut -d: -f1)" ] || fail "$1: the loss logged too late"
    closing_lines_ok "$1"
    echo "ok: $1"
}

# Destroyed by another client, on a bare display.
xvfb_pid=${EXTRA_PIDS[0]} # the script's own display (lib.sh)
rm -f "$WORK/log.txt"  # the last game's lines must not pass for this one's
start_and_wait_window
wait_drawn
xdotool windowclose "$WINDOW"
ends_as_closed "window destroyed by xdotool windowclose"

# A window manager's kill ends the game's connection while the server goes on.
openbox >/dev/null 2>&1 &
EXTRA_PIDS+=($!)
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
wait_until 60 wm_running || fail "openbox did not start"
rm -f "$WORK/log.txt"  # the last game's lines must not pass for this one's
start_and_wait_window
wait_drawn
xdotool windowkill "$WINDOW"
ends_as_closed "connection killed by the window manager (XKillClient)"

# The X server itself goes away.
rm -f "$WORK/log.txt"  # the last game's lines must not pass for this one's
start_and_wait_window
wait_drawn
lost=$DISPLAY
kill "$xvfb_pid"
ends_as_lost "X server ended" "$lost"

# The Wayland compositor quits (weston nested in a new private X display).
command -v weston >/dev/null || fail "weston is not installed (scripts/install-deps.sh test)"
rm -f "$WORK/display.txt"  # the first display's number
own_display
export XDG_RUNTIME_DIR=$WORK/runtime
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
weston --socket=korvel --idle-time=0 --backend=x11-backend.so --width=1024 --height=640 >"$WORK/weston.txt" 2>&1 &
weston_pid=$!
EXTRA_PIDS+=("$weston_pid")
socket_ready() { [ -S "$XDG_RUNTIME_DIR/korvel" ]; }
wait_until 60 socket_ready || fail "weston did not start: $(cat "$WORK/weston.txt")"
rm -f "$WORK/log.txt"
(cd "$WORK" && exec env -u DISPLAY WAYLAND_DISPLAY=korvel SDL_VIDEODRIVER=wayland timeout -s KILL 900 \
    "$KORVEL_BIN" >"$WORK/stdout.txt" 2>"$WORK/stderr.txt") &
GAME_PID=$!
wait_log "Entering main loop..." 90
kill "$weston_pid"
ends_as_lost "Wayland compositor quit" korvel
echo "desktop_lost_window: ok"
