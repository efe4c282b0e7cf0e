#!/usr/bin/env bash
# The window under a real window manager (openbox): the configured 1280 x 720 is the outer window,
# frame included, placed at the configured corner; the client area is smaller by the frame the window
# manager reports (_NET_FRAME_EXTENTS), and stays so; the frame offers no minimise or maximise;
# minimised, the game waits, draws again once restored and ends on SIGTERM.
source "$(dirname "$0")/helpers/lib.sh" "$@"
source "$(dirname "$0")/helpers/desktop_lib.sh"

command -v openbox >/dev/null || fail "openbox is not installed (scripts/install-deps.sh test)"
openbox --sm-disable >/dev/null 2>&1 &
EXTRA_PIDS+=($!)
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
for ((i = 0; i < 300; i++)); do wm_running && break; sleep 0.1; done
wm_running || fail "openbox did not start"

prepare_game '[display]
WindowWidth=1280
WindowHeight=720
WindowX=40
WindowY=30
ResolutionX=1280
ResolutionY=720'
start_and_wait_window 120

# frame: "left right top bottom" as the window manager reports it; client: "x y width height".
frame() { xprop -id "$WINDOW" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ','; }
client() {
    xwininfo -id "$WINDOW" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } END { print x, y, w, h }'
}
fitted() {
    local l r t b x y w h
    read -r l r t b <<<"$(frame)"
    read -r x y w h <<<"$(client)"
    [ -n "$l" ] && [ -n "$w" ] && [ $((l + r + t + b)) -gt 0 ] &&
        [ $((w + l + r)) = 1280 ] && [ $((h + t + b)) = 720 ] && [ $((x - l)) = 40 ] && [ $((y - t)) = 30 ]
}
for ((i = 0; i < 600; i++)); do fitted && break; sleep 0.1; done
fitted || fail "outer window not 1280 x 720 at (40, 30): frame $(frame), client $(client)"
echo "frame (left right top bottom): $(frame); client (x y w h): $(client)"

# The frame asked for: moving and closing (functions 4 | 32), border, title and menu (2 | 8 | 16).
motif=$(xprop -id "$WINDOW" _MOTIF_WM_HINTS | sed -n 's/.*= *//p')
[ "$motif" = "0x3, 0x24, 0x1a, 0x0, 0x0" ] || fail "Motif hints: $motif"
# What the window manager grants: closing, no maximising, no sizing border. (Openbox keeps
# minimising for every window by design.)
actions=$(xprop -id "$WINDOW" _NET_WM_ALLOWED_ACTIONS)
case "$actions" in *_NET_WM_ACTION_CLOSE*) ;; *) fail "no close action: $actions" ;; esac
case "$actions" in *MAXIMIZE* | *RESIZE*) fail "the frame can maximise or resize: $actions" ;; esac

# Frames later in the game do not shrink it again: a screenshot of the client is still the full size.
wait_log "Entering main loop..." 5
import -window "$WINDOW" "$WORK/client.png"
read -r _ _ w h <<<"$(client)"
[ "$(identify -format '%wx%h' "$WORK/client.png")" = "${w}x${h}" ] || fail "client image $(identify -format '%wx%h' "$WORK/client.png"), expected ${w}x${h}"
fitted || fail "the window changed size: frame $(frame), client $(client)"

# Minimised, the game waits for messages between frames instead of drawing them: restored, it draws
# again; the close box ends it normally.
minimised() { xprop -id "$WINDOW" _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN; }
xdotool windowminimize "$WINDOW"
wait_until 60 minimised || fail "the window was never minimised"
xdotool windowactivate "$WINDOW"
frames_drawn "$WINDOW" 30 || fail "no frames after the window was restored"
closes_cleanly "$WINDOW" 60
closing_lines_ok

# Minimised, a SIGTERM still ends it normally (the wait takes signals).
start_and_wait_window 120
xdotool windowminimize "$WINDOW"
wait_until 60 minimised || fail "the second window was never minimised"
kill -TERM "$(game_pid)"
wait_exit 60
[ "$EXIT_CODE" = 0 ] || fail "SIGTERM while minimised: exit code $EXIT_CODE"
closing_lines_ok "SIGTERM while minimised"
echo "desktop_window_manager: ok"
