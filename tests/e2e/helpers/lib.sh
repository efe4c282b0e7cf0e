# Shared by the end-to-end scripts: run the game in a scratch folder on the display test.sh set up.
# Usage from a script: source "$(dirname "$0")/helpers/lib.sh" "$@"
set -euo pipefail
KORVEL_BIN=$1
KORVEL_SRC=$2
BIN_DIR=$(dirname "$KORVEL_BIN")
: "${DISPLAY:?the end-to-end tests need DISPLAY (test.sh starts Xvfb)}"
export KORVEL_MESSAGE_BOXES=stderr
WORK=$(mktemp -d /tmp/korvel-e2e.XXXXXX)
GAME_PID=
cleanup() {
    # The game runs under timeout: end the game itself too, or it outlives a failed script.
    if [ -n "$GAME_PID" ] && kill -0 "$GAME_PID" 2>/dev/null; then
        pkill -KILL -P "$GAME_PID" 2>/dev/null || true
        kill -KILL "$GAME_PID" 2>/dev/null || true
    fi
    rm -rf "$WORK"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; [ -f "$WORK/log.txt" ] && { echo "--- log.txt" >&2; cat "$WORK/log.txt" >&2; }; exit 1; }

# prepare_game [config.ini contents]: scratch folder with the shaders, models and a config.
prepare_game() {
    local d
    for d in Shaders Models; do
        if [ -d "$KORVEL_SRC/$d" ]; then cp -r "$KORVEL_SRC/$d" "$WORK/"; fi
    done
    if [ $# -gt 0 ]; then printf '%s\n' "$1" > "$WORK/config.ini"; else cp "$KORVEL_SRC/config.ini" "$WORK/"; fi
}

# start_game [seconds]: starts the game in the background under timeout.
start_game() {
    local limit=${1:-60}
    (cd "$WORK" && exec timeout -s KILL "$limit" "$KORVEL_BIN" >"$WORK/stdout.txt" 2>"$WORK/stderr.txt") &
    GAME_PID=$!
}

# wait_window: prints the game's window id once it is visible.
wait_window() {
    timeout 60 xdotool search --sync --onlyvisible --name '^Korvel$' 2>/dev/null | head -n 1
}

# wait_log PATTERN [seconds]: waits until log.txt holds a line matching the pattern.
wait_log() {
    local pattern=$1 limit=${2:-60} i
    for ((i = 0; i < limit * 10; i++)); do
        grep -q -- "$pattern" "$WORK/log.txt" 2>/dev/null && return 0
        sleep 0.1
    done
    fail "log.txt never showed '$pattern'"
}

# wait_exit [seconds]: waits for the game to end; its exit code is left in EXIT_CODE.
EXIT_CODE=
wait_exit() {
    local limit=${1:-30} i
    for ((i = 0; i < limit * 10; i++)); do
        if ! kill -0 "$GAME_PID" 2>/dev/null; then
            EXIT_CODE=0
            wait "$GAME_PID" || EXIT_CODE=$?
            GAME_PID=
            return 0
        fi
        sleep 0.1
    done
    fail "the game did not end within $limit s"
}

close_window() { "$BIN_DIR/close_window" "$1"; }

screenshot() { import -window root "$1"; }

# pixel FILE X Y: prints "r,g,b" of one pixel of a screenshot.
pixel() { convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:; }
