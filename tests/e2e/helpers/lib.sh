# Shared by the end-to-end scripts: run the game in a scratch folder on an X display of the script's own.
# Usage from a script: source "$(dirname "$0")/helpers/lib.sh" "$@"
set -euo pipefail
KORVEL_BIN=$1
KORVEL_SRC=$2
BIN_DIR=$(dirname "$KORVEL_BIN")
export KORVEL_MESSAGE_BOXES=stderr
WORK=$(mktemp -d /tmp/korvel-e2e.XXXXXX)
GAME_PID=
HELD_KEY=
# Processes the script started beside the game (its X servers, a window manager): ended last.
EXTRA_PIDS=()
# game_pid: the game process itself, the child of GAME_PID (timeout, or the shell that runs it).
game_pid() { { pgrep -P "$GAME_PID" || true; } | head -n 1; }
cleanup() {
    # A key held when the script failed would stay down for the tests after it.
    if [ -n "$HELD_KEY" ]; then xdotool keyup "$HELD_KEY" 2>/dev/null || true; fi
    # The game runs under timeout: end the game itself too, or it outlives a failed script.
    if [ -n "$GAME_PID" ] && kill -0 "$GAME_PID" 2>/dev/null; then
        local game
        game=$(game_pid)
        pkill -KILL -P "$GAME_PID" 2>/dev/null || true
        kill -KILL "$GAME_PID" 2>/dev/null || true
        wait "$GAME_PID" 2>/dev/null || true
        # The game itself is no child of ours: wait until it is gone, and its connection to the X
        # server with it, so that the next test starts on a screen without its window.
        local end=$((SECONDS + 30))
        while [ -n "$game" ] && kill -0 $game 2>/dev/null && [ "$SECONDS" -lt "$end" ]; do sleep 0.1; done
    fi
    local pid
    for pid in "${EXTRA_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    # KORVEL_E2E_KEEP_WORK=1 keeps the scratch folder (log, output, journals) for a look after a failure.
    [ -n "${KORVEL_E2E_KEEP_WORK:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT

# fail MESSAGE: ends the script; with KORVEL_E2E_KEEP set, its screenshots are kept there.
fail() {
    echo "FAIL: $*" >&2
    [ -f "$WORK/log.txt" ] && { echo "--- log.txt" >&2; cat "$WORK/log.txt" >&2; }
    if [ -n "${KORVEL_E2E_KEEP:-}" ]; then
        mkdir -p "$KORVEL_E2E_KEEP" && cp "$WORK"/*.png "$KORVEL_E2E_KEEP"/ 2>/dev/null || true
    fi
    exit 1
}

# own_display: starts Xvfb on a free display number and makes it DISPLAY (OWN_DISPLAY too).
OWN_DISPLAY=
own_display() {
    local i
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$WORK/display.txt" >/dev/null 2>&1 &
    EXTRA_PIDS+=($!)
    for ((i = 0; i < 300; i++)); do
        [ -s "$WORK/display.txt" ] && break
        sleep 0.1
    done
    [ -s "$WORK/display.txt" ] || fail "Xvfb did not start"
    OWN_DISPLAY=:$(head -n 1 "$WORK/display.txt")
    export DISPLAY=$OWN_DISPLAY
    for ((i = 0; i < 300; i++)); do
        xdpyinfo >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    fail "display $DISPLAY never answered"
}

# Each script on a display of its own: scripts run side by side (ctest -j) never see each other's
# windows, keys or keyboard focus. The Windows checks share Wine's display, one at a time, and say so
# with KORVEL_E2E_SHARED_DISPLAY=1.
if [ -n "${KORVEL_E2E_SHARED_DISPLAY:-}" ]; then
    : "${DISPLAY:?KORVEL_E2E_SHARED_DISPLAY needs DISPLAY}"
else
    own_display
fi

# prepare_game [config.ini contents]: scratch folder with the shaders, models and a config.
prepare_game() {
    local d
    for d in Shaders Models; do
        if [ -d "$KORVEL_SRC/$d" ]; then cp -r "$KORVEL_SRC/$d" "$WORK/"; fi
    done
    if [ $# -gt 0 ]; then printf '%s\n' "$1" > "$WORK/config.ini"; else cp "$KORVEL_SRC/config.ini" "$WORK/"; fi
}

# start_game [seconds]: starts the game in the background under timeout (at least 15 minutes, as the
# test itself may take: the limit only guards against a hang, and a busy machine is slow). The words in
# the array GAME_ARGS (e.g. --record FILE) go on the game's command line.
GAME_ARGS=()
start_game() {
    local limit=${1:-180}
    [ "$limit" -ge 900 ] || limit=900
    (cd "$WORK" && exec timeout -s KILL "$limit" "$KORVEL_BIN" "${GAME_ARGS[@]}" >"$WORK/stdout.txt" \
        2>"$WORK/stderr.txt") &
    GAME_PID=$!
}

# Every wait below polls for its condition. A busy machine (a sanitizer build, other jobs on the
# same cores) can be many times slower than an idle one, so no limit is shorter than this.
E2E_MIN_WAIT=${KORVEL_E2E_MIN_WAIT:-60}
generous() { if [ "${1%.*}" -lt "$E2E_MIN_WAIT" ]; then echo "$E2E_MIN_WAIT"; else echo "${1%.*}"; fi; }

# wait_until SECONDS COMMAND...: runs COMMAND until it succeeds; returns 1 if it has not within
# SECONDS (at least the generous minimum). The time COMMAND itself takes counts.
wait_until() {
    local _wu_end
    _wu_end=$((SECONDS + $(generous "$1")))
    shift
    while :; do
        "$@" && return 0
        [ "$SECONDS" -lt "$_wu_end" ] || return 1
        sleep 0.2
    done
}

# screen_shows FILE COMMAND...: one screenshot into FILE (by the function SHOT names: screenshot, the
# whole screen, unless told), then COMMAND (which reads FILE).
SHOT=screenshot
screen_shows() {
    "$SHOT" "$1" || return 1
    shift
    "$@"
}

# wait_screen_condition SECONDS FILE COMMAND...: takes screenshots into FILE until COMMAND (which
# reads FILE) succeeds; returns 1 if it has not within SECONDS. FILE holds the last screenshot.
wait_screen_condition() {
    local _wsc_limit=$1
    shift
    wait_until "$_wsc_limit" screen_shows "$@"
}

# wait_pixel FILE X Y PATTERN [SECONDS]: screenshots into FILE until pixel X, Y reads as PATTERN
# ("r,g,b", or a shell pattern such as "76,2[56],2[56]"); fails the test if it never does.
wait_pixel() {
    _wp_match() { case "$(pixel "$1" "$2" "$3")" in $4) return 0 ;; esac; return 1; }
    wait_screen_condition "${5:-60}" "$1" _wp_match "$1" "$2" "$3" "$4" ||
        fail "pixel $2,$3 never read $4 (last $(pixel "$1" "$2" "$3"))"
}

# hold_key_until KEY SECONDS COMMAND...: holds KEY down until COMMAND succeeds, then lets it go.
# The game reads keys once a frame: a press and release between two frames is no press at all, and
# on a busy machine a frame can take far longer than any fixed hold. Returns 1 if COMMAND never did.
hold_key_until() {
    local _hk_key=$1 _hk_limit=$2 _hk_status=0
    shift 2
    HELD_KEY=$_hk_key
    xdotool keydown "$_hk_key"
    sleep 0.15
    wait_until "$_hk_limit" "$@" || _hk_status=1
    xdotool keyup "$_hk_key"
    HELD_KEY=
    return "$_hk_status"
}

# own_window: prints the visible window of this script's game, if it has one. Only that game's (the
# child of GAME_PID): on a busy machine the window of the previous test's game can outlive its process
# for a moment, and must not be taken for this one. A window destroyed while xdotool walks the tree
# makes the search fail: the caller searches again.
own_window() {
    local game id
    game=$(game_pid)
    [ -n "$game" ] || return 1
    id=$(xdotool search --onlyvisible --all --pid "$game" --name '^Korvel$' 2>/dev/null) || return 1
    [ -n "$id" ] || return 1
    echo "${id%%$'\n'*}"
}

# wait_window: prints the game's window id once it is visible.
wait_window() { wait_until 60 own_window; }

# wait_log PATTERN [seconds]: waits until log.txt holds a line matching the pattern.
wait_log() {
    local pattern=$1 limit
    limit=$(generous "${2:-60}")
    log_has() { grep -q -- "$1" "$WORK/log.txt" 2>/dev/null; }
    wait_until "$limit" log_has "$pattern" || fail "log.txt never showed '$pattern' within $limit s"
}

# start_and_wait_window [seconds] [log wait limit]: starts the game (start_game), waits for its window
# and its main loop; the window's id is left in WINDOW (a subshell would lose GAME_PID).
WINDOW=
start_and_wait_window() {
    start_game "${1:-180}"
    WINDOW=$(wait_window) || fail "no window titled Korvel"
    [ -n "$WINDOW" ] || fail "no window titled Korvel"
    wait_log "Entering main loop..." "${2:-60}"
}

# small_config [DEBUG]: a 640 x 360 window drawing at its own size, Debug=0 unless told.
small_config() {
    printf '%s\n' '[display]' 'WindowWidth=640' 'WindowHeight=360' 'ResolutionX=640' 'ResolutionY=360' '[game]' \
        "Debug=${1:-0}"
}

# wait_exit [seconds]: waits for the game to end; its exit code is left in EXIT_CODE.
EXIT_CODE=
wait_exit() {
    local limit
    limit=$(generous "${1:-60}")
    game_ended() { ! kill -0 "$GAME_PID" 2>/dev/null; }
    wait_until "$limit" game_ended || fail "the game did not end within $limit s"
    EXIT_CODE=0
    wait "$GAME_PID" || EXIT_CODE=$?
    GAME_PID=
}

# The time stamp that starts each line of log.txt.
LOG_STAMP='\[[0-2][0-9]:[0-5][0-9]:[0-5][0-9]\] '
# closing_lines_ok [WHAT]: log.txt ends with the four lines of an orderly end; fails the test if not.
closing_lines_ok() {
    local expected got
    expected=$(printf '%s\n' "Main loop terminated!" "Cleaning D3D11... done!" "Releasing files... done!" \
        "----> END OF DEBUG CONSOLE <----")
    got=$(tail -n 4 "$WORK/log.txt" | tr -d '\r' | sed -E "s/^$LOG_STAMP//")
    [ "$got" = "$expected" ] || fail "${1:+$1: }log.txt does not end with the four closing lines but with:"$'\n'"$got"
}

# sky_pixels FILE: pixels of the clear colour, which the game's frames show around the scene.
sky_pixels() {
    convert "$1" -fill black +opaque 'rgb(0,51,102)' -fill white -opaque 'rgb(0,51,102)' \
        -format '%[fx:int(mean*w*h+0.5)]' info:
}

# pause_text_pixels FILE WxH+X+Y: pixels of the region where white text is blended over the sky, as
# the pulsing "GAME PAUSED" is (white objects, cubes and the sky itself do not count).
pause_text_pixels() {
    convert "$1" -crop "$2" +repage -depth 8 txt:- | awk -F'[(),:]' '
        NR > 1 { r = $4; g = $5; b = $6; d = (b - r) - 2 * (g - r); if (d < 0) d = -d
                 if (r > 60 && r < 250 && d <= 8) n++ }
        END { print n + 0 }'
}

# wait_drawn [seconds]: waits until the game has put a frame on the screen (until then the window
# is black, and checks for what is absent would pass on a frame not yet drawn).
wait_drawn() {
    drawn() { [ "$(sky_pixels "$WORK/drawn.png")" -gt 1000 ]; }
    wait_screen_condition "${1:-60}" "$WORK/drawn.png" drawn || fail "no frame of the game on the screen"
}

close_window() { "$BIN_DIR/close_window" "$1"; }

# frames_drawn WINDOW [COUNT]: waits until the game has drawn COUNT more frames into WINDOW (10 unless
# told), whether or not they changed a pixel: the frames that read the keys sent before have run.
# Returns 1 if the window went away first (the game ended) or the frames never came.
frames_drawn() { "$BIN_DIR/wait_frames" "$1" "${2:-10}" "$(generous 60)"; }

# closes_cleanly WINDOW SECONDS [WHAT]: closes the game's window; the game must end with status 0.
closes_cleanly() {
    close_window "$1"
    wait_exit "$2"
    [ "$EXIT_CODE" = 0 ] || fail "${3:+$3: }exit code $EXIT_CODE"
}

screenshot() { import -window root "$1"; }

# pixel FILE X Y: prints "r,g,b" of one pixel of a screenshot.
pixel() { convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:; }

# replay_in FOLDER JOURNAL [words...]: replays JOURNAL in FOLDER (a copy of the shaders and models, no
# config.ini: the journal holds the settings) and waits for it to end; its standard output and error
# are left in FOLDER/stdout.txt and FOLDER/stderr.txt, its exit code in EXIT_CODE.
replay_in() {
    local folder=$1 journal=$2 d
    shift 2
    mkdir -p "$folder"
    for d in Shaders Models; do cp -r "$KORVEL_SRC/$d" "$folder/"; done
    EXIT_CODE=0
    (cd "$folder" && timeout -s KILL 900 "$KORVEL_BIN" --replay "$journal" "$@" >"$folder/stdout.txt" \
        2>"$folder/stderr.txt") || EXIT_CODE=$?
}

# journal_line FILE: the "journal: ..." line a recorded run or a replay printed (Windows ends its lines
# with CR LF).
journal_line() { tr -d '\r' <"$1" | grep '^journal: [0-9]* frames, world [0-9a-f]\{16\}$' | tail -n 1; }

# replays_alike JOURNAL: the run that recorded JOURNAL (started with GAME_ARGS=(--record JOURNAL)) has
# ended; its replay with --fast, in a folder of its own, must end with the same "journal:" line: the
# same number of frames and the same world, bit for bit, whatever the timing of the keys sent live.
replays_alike() {
    local recorded replayed folder
    recorded=$(journal_line "$WORK/stdout.txt")
    [ -n "$recorded" ] || fail "the recorded run printed no journal line"
    folder=$WORK/replay-$(basename "$1" .journal)
    replay_in "$folder" "$1" --fast
    [ "$EXIT_CODE" = 0 ] || fail "replay of $(basename "$1"): exit code $EXIT_CODE: $(cat "$folder/stderr.txt")"
    replayed=$(journal_line "$folder/stdout.txt")
    [ "$replayed" = "$recorded" ] || fail "the replay printed '$replayed', the recording '$recorded'"
    echo "$(basename "$0" .sh): replayed to the recorded world ($recorded)"
}
