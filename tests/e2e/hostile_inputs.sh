#!/usr/bin/env bash
# Hostile files and settings, one row each, from a fresh scratch folder: the game reports what is
# wrong (a message box on stderr, or a configuration warning in log.txt) and either ends cleanly or
# runs and draws its scene. Then the log's own hazards: standard output closed in debug mode, and
# two games in one folder.
source "$(dirname "$0")/helpers/lib.sh" "$@"

stamp='\[[0-9]{2}:[0-9]{2}:[0-9]{2}\] '
no_file='Unable to compile shader from file.\nError code: The system cannot find the file specified. (0x80070002)'
too_large='Unable to compile shader from file.\nError code: The file size exceeds the limit allowed and cannot be saved. (0x800700DF)'
shaders='Shaders initialization failed! Program will now terminate.'
swapchain='Unable to create swapchain.\nError code: '
direct3d='DirectX11 initialization failed! Program will now terminate.'
range='is out of range (-100 to 100)! defaulting to .5... '
device='is out of range! the device takes 1 to 16384... '

# Setups, run in the scratch folder after it has its shaders, model and config.
shader_folder() { rm -f Shaders/main.hlsl && mkdir Shaders/main.hlsl; }
shader_zero() { ln -sf /dev/zero Shaders/plain.hlsl; }
shader_fifo() { rm -f Shaders/test.hlsl && mkfifo Shaders/test.hlsl; }
shader_huge() { truncate -s 2M Shaders/main.hlsl; }
fbx_inflate() { python3 "$KORVEL_SRC/tests/e2e/helpers/make_hostile_fbx.py" inflate Models/chara.fbx; }
none() { :; }
no_box_shader() { rm Shaders/boxes.hlsl; }
pointer_away() { xdotool mousemove 960 540; }
# cfg WARNINGS: the configuration's line in log.txt with these warnings on it.
cfg() { echo "Loading config files...$1 done!"; }

# name | setup | [display] keys | [controls] keys | a text log.txt shows | the outcome: "drawn" (runs
# and draws its scene), "off screen" (runs its frames with the window where no screen shows it) or the
# first box's start | the second box.
rows=(
    "shader file is a folder|shader_folder|||$(cfg "")|$no_file|$shaders"
    "shader file is /dev/zero|shader_zero|||$(cfg "")|$no_file|$shaders"
    "shader file is a FIFO|shader_fifo|||$(cfg "")|$no_file|$shaders"
    "shader file is 2 MiB|shader_huge|||$(cfg "")|$too_large|$shaders"
    "mSensibility inf|none||mSensibility=inf|$(cfg "mSensibility=inf $range")|drawn|"
    "xSensibility nan, no pad|none||xSensibility=nan|$(cfg "xSensibility=nan $range")|drawn|"
    "sensitivities 1e39|none||mSensibility=1e39 xSensibility=-1e39|$(cfg "mSensibility=1e39 ${range}xSensibility=-1e39 $range")|drawn|"
    "chara.fbx inflates to 1 GiB|fbx_inflate|||Model 'chara.fbx' is too large to draw: 44739242 positions|drawn|"
    "Shaders/boxes.hlsl missing|no_box_shader|||Shaders/boxes.hlsl could not be compiled: each box is drawn on its own (slower)|drawn|"
    "WindowWidth -5|none|WindowWidth=-5||$(cfg "WindowWidth=-5 $device")|$swapchain|$direct3d"
    "WindowWidth 32767|none|WindowWidth=32767||$(cfg "WindowWidth=32767 $device")|$swapchain|$direct3d"
    "WindowHeight 100000|none|WindowHeight=100000||$(cfg "WindowHeight=100000 $device")|$swapchain|$direct3d"
    "WindowX 1, WindowWidth 2147483647|none|WindowX=1 WindowWidth=2147483647||$(cfg "WindowWidth=2147483647 $device")|$swapchain|$direct3d"
    "WindowX -2147483648, WindowWidth -1|none|WindowX=-2147483648 WindowWidth=-1||$(cfg "WindowWidth=-1 $device")|$swapchain|$direct3d"
    "WindowX and WindowY 2147483647|none|WindowX=2147483647 WindowY=2147483647||$(cfg "")|off screen|"
    "WindowX and WindowY -2147483648|none|WindowX=-2147483648 WindowY=-2147483648||$(cfg "")|off screen|"
    # Partly off the screen, the pointer outside the window: the cursor is held to what of the window
    # the screen shows (a rectangle reaching off the screen was a fatal X error).
    "WindowX -1|pointer_away|WindowX=-1||$(cfg "")|drawn|"
    "WindowY -1, borderless|pointer_away|WindowY=-1 Borderless=1||$(cfg "")|drawn|"
    "WindowX and WindowY -100|pointer_away|WindowX=-100 WindowY=-100||$(cfg "")|drawn|"
)

# config.ini that is there but no text the game can read: named on the configuration's line, every
# key its default (a window the size of the desktop), never waited for (a FIFO without a writer).
config_folder() { rm -f config.ini && mkdir config.ini; }
config_fifo() { rm -f config.ini && mkfifo config.ini; }
config_utf16be() { { printf '\xfe\xff'; iconv -f UTF-8 -t UTF-16BE config.ini; } >c.ini && mv c.ini config.ini; }
config_binary() { gzip -c config.ini >c.ini && mv c.ini config.ini; }
config_unreadable() { chmod 000 config.ini; }
config_50mb() { head -c 50M < <(yes '; a comment line, over and over') >>config.ini; }
unread() { cfg "config.ini cannot be read as text ($1)! missing settings take their defaults... "; }
rows+=(
    "config.ini is a folder|config_folder|||$(unread "it is a folder")|drawn|"
    "config.ini is a FIFO|config_fifo|||$(unread "it is not a regular file")|drawn|"
    "config.ini is UTF-16 big-endian|config_utf16be|||$(unread "it is UTF-16 big-endian text, not UTF-8 or UTF-16 little-endian")|drawn|"
    "config.ini is binary (gzip)|config_binary|||$(unread "it is not text (it holds NUL characters)")|drawn|"
    "config.ini of 50 MB|config_50mb|||$(cfg "")|drawn|"
    "WindowWidth with more digits than 32 bits hold|none|WindowWidth=12800000000||$(cfg "WindowWidth=2147483647 $device")|$swapchain|$direct3d"
)
# Root reads every file.
[ "$(id -u)" = 0 ] || rows+=("config.ini unreadable|config_unreadable|||$(unread "it cannot be opened: Permission denied")|drawn|")

# fresh_folder DISPLAY_KEYS CONTROLS_KEYS [DEBUG]: the scratch folder with a 640x360 window. The
# first key of a name counts, so a row's keys stand before the defaults.
fresh_folder() {
    local nl=$'\n'
    rm -rf "${WORK:?}"/*
    prepare_game "[display]
${1// /$nl}
WindowWidth=640
WindowHeight=360
[game]
Debug=${3:-0}
[controls]
${2// /$nl}"
}

# A failed start ends by itself with the game's failure status, 1: not 0, a signal or the time limit.
clean_exit() {
    wait_exit 30
    [ "$EXIT_CODE" = 1 ] || fail "$1: exit status $EXIT_CODE, not the failed start's 1"
}

# Polls screenshots until the window's corner shows the scene: the sky, white objects and black grid
# lines. A NaN camera leaves the whole frame one colour.
wait_scene() {
    scene() { [ "$(convert "$WORK/shot.png" -crop 640x360+0+0 -format %k info:)" -ge 3 ]; }
    wait_screen_condition 60 "$WORK/shot.png" scene || fail "$1: the scene was never drawn"
}

for row in "${rows[@]}"; do
    IFS='|' read -r name setup display controls logged first second <<<"$row"
    fresh_folder "$display" "$controls"
    (cd "$WORK" && "$setup")
    start_game
    case "$first" in
    "off screen")
        # The first frame loads the model and clips the cursor to the window; closing it afterwards
        # ends the game normally.
        wait_log "Loaded FBX scene from file 'chara.fbx'" 30
        window=$(wait_window) || fail "$name: no window"
        closes_cleanly "$window" 30 "$name"
        grep -q "Main loop terminated!" "$WORK/log.txt" || fail "$name: the main loop did not end"
        ;;
    drawn)
        wait_log "Entering main loop..." 30
        window=$(wait_window) || fail "$name: no window"
        wait_scene "$name"
        closes_cleanly "$window" 30 "$name"
        tail -n 1 "$WORK/log.txt" | grep -q "END OF DEBUG CONSOLE" || fail "$name: log.txt lacks its closing lines"
        ;;
    *)
        clean_exit "$name"
        mapfile -t boxes < <(grep '^message box \[Error\]: ' "$WORK/stderr.txt")
        [ "${#boxes[@]}" = 2 ] || { cat "$WORK/stderr.txt" >&2; fail "$name: ${#boxes[@]} boxes"; }
        [[ "${boxes[0]}" == "message box [Error]: $first"* ]] || fail "$name: first box: ${boxes[0]}"
        [ "${boxes[1]}" = "message box [Error]: $second" ] || fail "$name: second box: ${boxes[1]}"
        ;;
    esac
    grep -q -F "$logged" "$WORK/log.txt" || fail "$name: log.txt lacks '$logged'"
    echo "ok: $name"
done

# log.txt that cannot be the log: the start never waits for it (a FIFO without a reader blocked it
# for good), standard error says why once, and the game runs and ends as usual.
for case in "FIFO|mkfifo log.txt|not a regular file" "folder|mkdir log.txt|Is a directory"; do
    IFS='|' read -r name make why <<<"$case"
    fresh_folder '' ''
    (cd "$WORK" && $make)
    start_game
    window=$(wait_window) || fail "log.txt is a $name: no window"
    wait_scene "log.txt is a $name"
    closes_cleanly "$window" 30 "log.txt is a $name"
    [ "$(cat "$WORK/stderr.txt")" = "log.txt cannot be written: $why" ] ||
        fail "log.txt is a $name: stderr: $(cat "$WORK/stderr.txt")"
    echo "ok: log.txt is a $name"
done

# Debug mode with standard output closed: log.txt must not take its place and get every line twice.
fresh_folder '' '' 1
(cd "$WORK" && exec timeout -s KILL 180 "$KORVEL_BIN" >&- 2>"$WORK/stderr.txt") &
GAME_PID=$!
wait_log "Entering main loop..." 30
window=$(wait_window) || fail "stdout closed: no window"
closes_cleanly "$window" 30 "stdout closed"
grep -E "^$stamp.*\[[0-9]{2}:[0-9]{2}:[0-9]{2}\]" "$WORK/log.txt" && fail "stdout closed: a line with two stamps"
[ "$(grep -c "Loading shaders" "$WORK/log.txt")" = 1 ] || fail "stdout closed: lines written twice"
closing_lines_ok "stdout closed"
echo "ok: standard output closed"

# Two games in one folder: the second finds log.txt in use, says so and logs beside it; the
# first's log stays whole, even when something else empties it meanwhile.
fresh_folder '' ''
start_game
first=$GAME_PID
wait_log "Entering main loop..." 30
(cd "$WORK" && exec timeout -s KILL 180 "$KORVEL_BIN" >/dev/null 2>"$WORK/second.txt") &
second=$!
second_started() { grep -q "Entering main loop" "$WORK"/log.[0-9]*.txt 2>/dev/null || ! kill -0 "$second" 2>/dev/null; }
wait_until 60 second_started || true
own=$(ls "$WORK"/log.[0-9]*.txt 2>/dev/null) || fail "two games: the second wrote no log of its own"
grep -q "^log.txt is in use by another game in this folder: this one logs to $(basename "$own")$" "$WORK/second.txt" ||
    fail "two games: the second did not say where it logs: $(cat "$WORK/second.txt")"
grep -q "Entering main loop" "$own" || fail "two games: the second did not start"
kill -TERM "$second"
wait "$second" || fail "two games: the second ended with status $?"
: >"$WORK/log.txt"
GAME_PID=$first
kill -TERM "$GAME_PID"
wait_exit 30
[ "$EXIT_CODE" = 0 ] || fail "two games: the first ended with status $EXIT_CODE"
[ "$(tr -d '\000' <"$WORK/log.txt" | wc -c)" = "$(wc -c <"$WORK/log.txt")" ] || fail "two games: NUL bytes in log.txt"
grep -q "END OF DEBUG CONSOLE" "$WORK/log.txt" || fail "two games: the first's closing lines are missing"
head -n 1 "$own" | grep -q -E "^${stamp}---> START OF DEBUG CONSOLE <---$" || fail "two games: the second's log"
echo "ok: two games in one folder"

# A second game that cannot open a log of its own either says it has none (its process id is the
# shell's that makes a folder of that name, then becomes the game).
fresh_folder '' ''
start_game
first=$GAME_PID
wait_log "Entering main loop..." 30
(cd "$WORK" && exec timeout -s KILL 900 sh -c 'mkdir "log.$$.txt" && exec "$0"' "$KORVEL_BIN" \
    >/dev/null 2>"$WORK/second.txt") &
second=$!
said() { grep -q "this one" "$WORK/second.txt"; }
wait_until 60 said || fail "second game without a log: nothing said: $(cat "$WORK/second.txt")"
grep -q -E "^log.txt is in use by another game in this folder: this one has no log file \(log\.[0-9]+\.txt: Is a directory\)$" \
    "$WORK/second.txt" || fail "second game without a log: $(cat "$WORK/second.txt")"
# SIGTERM ends a game as its close box does once it has a window (before, it ends the process).
two_windows() { [ "$(xdotool search --onlyvisible --name '^Korvel$' 2>/dev/null | wc -l)" -ge 2 ]; }
wait_until 60 two_windows || fail "second game without a log: no window of its own"
kill -TERM "$second"
wait "$second" || fail "second game without a log: it ended with status $?"
GAME_PID=$first
kill -TERM "$GAME_PID"
wait_exit 30
[ "$EXIT_CODE" = 0 ] || fail "second game without a log: the first ended with status $EXIT_CODE"
echo "ok: a second game without a log of its own"
echo "hostile_inputs: ok"
