#!/usr/bin/env bash
# W held, Left Alt pressed, W released, Alt released: the release that came while Alt was held counts.
# The keyboard view (F6 then F7 in debug mode) shows W up again, and the view behind the player stops
# moving. Every check polls the screen up to a generous limit. The run is recorded, and its journal
# replayed (--fast) to the same world: the release under Alt (a WM_SYSKEYUP) comes back in the replay.
source "$(dirname "$0")/helpers/lib.sh" "$@"
source "$(dirname "$0")/helpers/overlay_lib.sh"

prepare_game "$(debug_config 1)"
GAME_ARGS=(--record "$WORK/alt.journal")
start_and_wait_window 180
send_key F6
send_key F7

# Screen = (640 + x, 360 - y) for overlay x, y upwards: the W key's rectangle (see overlay_input.sh).
w_key() { count_colour "$1" 962 310 5 6 "$2" "$3" "$4" 25; }
# wait_screen WHAT TEST...: screenshots until TEST passes on one (it is given the file), up to 60 s.
wait_screen() {
    local what=$1
    shift
    wait_screen_condition 60 "$WORK/shot.png" "$@" "$WORK/shot.png" || fail "$what"
}
w_blue() { [ "$(w_key "$1" 0 0 255)" -ge 25 ]; }
w_white() { [ "$(w_key "$1" 255 255 255)" -ge 25 ]; }

wait_screen "the W key never showed as views" w_white
xdotool keydown w
wait_screen "W held never showed blue" w_blue
xdotool keydown Alt_L
sleep 0.2
xdotool keyup w
sleep 0.2
xdotool keyup Alt_L
wait_screen "W released while Alt was held stayed down" w_white
keep_screenshot "$WORK/shot.png" alt_release.png

# The ground just behind the player, below the middle of the view: the camera follows the player,
# so while it walks this strip changes; standing, two shots ten frames apart are the same.
strip() { convert "$1" -crop 240x60+520+650 +repage "$2"; }
same() { [ "$(compare -metric AE "$1" "$2" null: 2>&1 || true)" = 0 ]; }
stopped() {
    strip "$1" "$WORK/a.png"
    frames_drawn "$WINDOW" 10 || fail "the game drew no more frames"
    screenshot "$WORK/later.png"
    strip "$WORK/later.png" "$WORK/b.png"
    same "$WORK/a.png" "$WORK/b.png"
}
wait_screen "the view kept moving after W was released" stopped
w_white "$WORK/later.png" || fail "W showed down again"

closes_cleanly "$WINDOW" 30
replays_alike "$WORK/alt.journal"
echo "input_alt_release: ok"
