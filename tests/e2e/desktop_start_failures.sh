#!/usr/bin/env bash
# How a start that goes wrong reaches the player and the launcher: a failed stage shows its box and
# exits non-zero (a normal quit stays 0); with no display at all the game says so and exits non-zero
# instead of running unseen; without the automation switch on a bare display (no window manager) the
# box is still shown on the screen; a closed output pipe (korvel | head) never ends the game, and the
# log is complete.
source "$(dirname "$0")/helpers/lib.sh" "$@"
source "$(dirname "$0")/helpers/desktop_lib.sh"

DEBUG_CONFIG='[display]
WindowWidth=640
WindowHeight=360
ResolutionX=640
ResolutionY=360
[game]
Debug=1'

# A failed stage: its box, a non-zero exit, no end banner.
prepare_game "$DEBUG_CONFIG"
rm "$WORK/Shaders/main.hlsl"
start_game 120
wait_exit 90
[ "$EXIT_CODE" != 0 ] || fail "a failed start exited 0"
grep -qxF "message box [Error]: Shaders initialization failed! Program will now terminate." "$WORK/stderr.txt" ||
    fail "no stage box on stderr: $(cat "$WORK/stderr.txt")"
grep -q "END OF DEBUG CONSOLE" "$WORK/log.txt" && fail "end banner after a failed start"

# No display: a message naming it, a non-zero exit, no main loop.
rm -rf "${WORK:?}"/* && prepare_game "$DEBUG_CONFIG"
(cd "$WORK" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout -s KILL 90 "$KORVEL_BIN" \
    >"$WORK/stdout.txt" 2>"$WORK/stderr.txt") &
GAME_PID=$!
wait_exit 90
[ "$EXIT_CODE" != 0 ] || fail "no display exited 0"
[ "$EXIT_CODE" != 137 ] || fail "no display: the game ran until killed"
grep -q "DISPLAY" "$WORK/stderr.txt" || fail "the message does not name the display: $(cat "$WORK/stderr.txt")"
grep -q "Entering main loop" "$WORK/log.txt" && fail "no display: the main loop ran"

# answer_boxes: answers each window titled "Error" with Return, as the player would, until the game
# has ended (a second box may reuse the first one's window); the count is left in PRESSES.
PRESSES=0
answer_boxes() {
    local box
    PRESSES=0
    local end=$((SECONDS + 90))
    while ((SECONDS < end)); do
        kill -0 "$GAME_PID" 2>/dev/null || break
        box=$(xwininfo -root -tree | awk '$2 == "\"Error\":" { print $1; exit }')
        if [ -n "$box" ] && xwininfo -id "$box" 2>/dev/null | grep -q IsViewable; then
            # Answered once it shows its text (a box of one colour is not drawn yet).
            if import -window "$box" "$WORK/box.png" 2>/dev/null &&
                [ "$(convert "$WORK/box.png" -format '%k' info:)" -ge 2 ]; then
                xdotool windowfocus "$box" key Return 2>/dev/null && PRESSES=$((PRESSES + 1))
                sleep 0.5
            fi
        fi
        sleep 0.1
    done
}

# The boxes on a bare display, without the switch: SDL's own, then (with a video driver that has no
# boxes) the desktop's dialog program. Two boxes each: the shader's own report and the stage's.
for driver in "" dummy; do
    rm -rf "${WORK:?}"/* && prepare_game "$DEBUG_CONFIG"
    rm "$WORK/Shaders/main.hlsl"
    (cd "$WORK" && exec env -u KORVEL_MESSAGE_BOXES ${driver:+SDL_VIDEODRIVER=$driver} timeout -s KILL 120 \
        "$KORVEL_BIN" >"$WORK/stdout.txt" 2>"$WORK/stderr.txt") &
    GAME_PID=$!
    answer_boxes
    [ "$PRESSES" -ge 2 ] || fail "${driver:-x11}: $PRESSES boxes answered on the screen: $(cat "$WORK/stderr.txt")"
    wait_exit 60
    [ "$EXIT_CODE" != 0 ] || fail "${driver:-x11}: a failed start exited 0 after its boxes"
    grep -q "initialization failed" "$WORK/stderr.txt" && fail "${driver:-x11}: the box went to stderr"
done

# A closed output pipe: the reader takes ten bytes and goes; the game goes on and ends normally.
rm -rf "${WORK:?}"/* && prepare_game "$DEBUG_CONFIG"
mkfifo "$WORK/out.fifo"
head -c 10 <"$WORK/out.fifo" >"$WORK/head.txt" &
HEAD_PID=$!
(cd "$WORK" && exec timeout -s KILL 120 "$KORVEL_BIN" >"$WORK/out.fifo" 2>"$WORK/stderr.txt") &
GAME_PID=$!
wait "$HEAD_PID"
WINDOW=$(wait_window) || fail "no window titled Korvel"
[ -n "$WINDOW" ] || fail "no window titled Korvel"
wait_log "Entering main loop..." 60
kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended when its output pipe closed"
closes_cleanly "$WINDOW" 60 "after the pipe closed"
closing_lines_ok
[ "$(wc -c <"$WORK/head.txt")" = 10 ] || fail "the reader got $(wc -c <"$WORK/head.txt") bytes"
echo "desktop_start_failures: ok"
