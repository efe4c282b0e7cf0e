#!/usr/bin/env bash
# The game on Wayland (SDL's wayland driver, no X at all): under weston nested in a private X display
# (a compositor with a seat: keyboard and pointer) it starts, draws into its surface and ends cleanly
# on SIGTERM. Weston's headless backend has no seat, and SDL 2.26 crashes in its video start-up there
# (a bare SDL program too), which no desktop compositor lacks: the nested compositor stands in for it.
source "$(dirname "$0")/helpers/lib.sh" "$@"
source "$(dirname "$0")/helpers/desktop_lib.sh"

command -v weston >/dev/null || fail "weston is not installed (scripts/install-deps.sh test)"
export XDG_RUNTIME_DIR=$WORK/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

# start_weston ARGS...: a compositor on the socket "korvel"; waits for its socket.
start_weston() {
    local i
    weston --socket=korvel --idle-time=0 "$@" >"$WORK/weston.txt" 2>&1 &
    EXTRA_PIDS+=($!)
    WESTON_PID=$!
    for ((i = 0; i < 600; i++)); do
        [ -S "$XDG_RUNTIME_DIR/korvel" ] && return 0
        sleep 0.1
    done
    fail "weston did not start: $(cat "$WORK/weston.txt")"
}
stop_weston() {
    kill "$WESTON_PID" 2>/dev/null || true
    wait "$WESTON_PID" 2>/dev/null || true
    rm -f "$XDG_RUNTIME_DIR/korvel" "$XDG_RUNTIME_DIR/korvel.lock"
}
# start_wayland_game [ENV...]: the game with no X display, on the compositor.
start_wayland_game() {
    (cd "$WORK" && exec env -u DISPLAY WAYLAND_DISPLAY=korvel SDL_VIDEODRIVER=wayland "$@" timeout -s KILL 120 \
        "$KORVEL_BIN" >"$WORK/stdout.txt" 2>"$WORK/stderr.txt") &
    GAME_PID=$!
}
ends_cleanly() {
    kill -TERM "$GAME_PID"
    wait_exit 60
    [ "$EXIT_CODE" = 0 ] || fail "$1: exit code $EXIT_CODE after SIGTERM: $(cat "$WORK/stderr.txt")"
    closing_lines_ok "$1"
}

prepare_game '[display]
WindowWidth=800
WindowHeight=450
ResolutionX=800
ResolutionY=450'

# Nested: weston's output is a window on the private X display, so what it composes can be seen.
start_weston --backend=x11-backend.so --width=1024 --height=640
screenshot "$WORK/empty.png"
start_wayland_game
wait_log "Entering main loop..." 90
# The game's frames reach the compositor's output: most of an 800 x 450 surface changes the screen.
drawn() {
    screenshot "$WORK/now.png"
    [ "$(compare -metric AE -fuzz 10% "$WORK/now.png" "$WORK/empty.png" null: 2>&1)" -gt 200000 ]
}
for ((i = 0; i < 120; i++)); do drawn && break; sleep 0.5; done
drawn || fail "nested: the game's surface never showed"
ends_cleanly nested
stop_weston

echo "desktop_wayland: ok"
