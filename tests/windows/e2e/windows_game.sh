#!/usr/bin/env bash
# korvel.exe under Wine, as a player meets it: the starting scene drawn (clear colour, grid, wall,
# figure); F6 shows the statistics panel, F7 switches its mode, F8 draws the physics wireframe;
# F12 writes a PNG; the console (grave key) answers "spawn cube 3"; "quit" ends the game with exit
# code 0 and the four closing lines. Keys reach the game through Raw Input (xdotool's XTEST). The
# run is recorded: its replay (--fast) prints the same "journal:" line and writes the same snapshot.
# Usage: windows_game.sh <program that starts korvel.exe> <project folder>; KORVEL_LINUX_BUILD: the
# Linux build folder (its close_window helper).
helpers="$2/tests/e2e/helpers"
source "$helpers/lib.sh" "$@"
source "$2/tests/windows/wine_lib.sh"
source "$helpers/overlay_lib.sh"
source "$helpers/console_lib.sh"
BIN_DIR=${KORVEL_LINUX_BUILD:?the Linux build folder, for close_window}

# Borderless: the client area is the whole window at the desktop's corner, as the Linux checks read
# it (a window with a caption has its client area below Wine's frame).
prepare_game "$(printf '%s\n' "$CONSOLE_CONFIG" | sed 's/^\[game\]$/Borderless=1\n[game]/')"
GAME_ARGS=(--record "$WORK/windows.journal")
start_and_wait_window 600
wait_drawn
# Without a window manager nobody gives Wine's window the keyboard: the test does.
xdotool windowfocus "$WINDOW" 2>/dev/null || true
shot "$WORK/scene.png"
keep_screenshot "$WORK/scene.png" windows_scene.png

# The scene, as the Linux checks read it.
count() {
    convert "$1" -crop "$2" +repage -fuzz 3% -fill black +opaque "$3" -fill white -opaque "$3" \
        -format "%[fx:int(mean*w*h+0.5)]" info:
}
WHITE='rgb(255,255,255)'
scene_complete() {
    [ "$(count "$WORK/scene.png" 1280x720+0+0 'rgb(0,51,102)')" -gt 200000 ] &&
        [ "$(count "$WORK/scene.png" 1280x720+0+0 'rgb(0,0,0)')" -gt 2000 ] &&
        [ "$(count "$WORK/scene.png" 150x300+0+150 "$WHITE")" -gt 20000 ] &&
        [ "$(count "$WORK/scene.png" 400x370+440+330 "$WHITE")" -gt 3000 ]
}
SHOT=shot wait_screen_condition 60 "$WORK/scene.png" scene_complete || fail "scene: sky $(count "$WORK/scene.png" 1280x720+0+0 'rgb(0,51,102)'), grid \
$(count "$WORK/scene.png" 1280x720+0+0 'rgb(0,0,0)'), wall $(count "$WORK/scene.png" 150x300+0+150 "$WHITE"), figure \
$(count "$WORK/scene.png" 400x370+440+330 "$WHITE") pixels"
echo "scene drawn: clear colour, grid, wall and figure"

# F6: the panel's teal frame in the lower right corner.
panel_shown() { [ "$(count_colour "$WORK/now.png" 1018 570 5 30 0 186 186)" -ge 20 ]; }
# The overlay keys act on the key-down message: one short press each (a held key repeats).
send_key F6
wait_screen 60 panel_shown || fail "F6 showed no statistics panel"
cp "$WORK/now.png" "$WORK/panel.png"
# F7: the panel shows its other mode: its region changes beyond the moving numbers.
panel_region() { convert "$1" -crop 220x120+1010+525 +repage "$2"; }
panel_region "$WORK/panel.png" "$WORK/panel-0.png"
mode_changed() {
    panel_region "$WORK/now.png" "$WORK/panel-1.png"
    local n
    n=$(compare -metric AE "$WORK/panel-0.png" "$WORK/panel-1.png" null: 2>&1 || true)
    [ "${n%%.*}" -ge 1500 ]
}
send_key F7
wait_screen 60 mode_changed || fail "F7 did not change the panel"
# F8: red markers and the green ground wireframe.
red_pixels() { count_colour "$1" 0 0 1280 720 255 0 0 8; }
green_pixels() { count_colour "$1" 0 0 1280 720 0 255 0 8; }
red_before=$(red_pixels "$WORK/panel.png")
physics_drawn() {
    [ "$(red_pixels "$WORK/now.png")" -ge $((red_before + 300)) ] && [ "$(green_pixels "$WORK/now.png")" -ge 1500 ]
}
send_key F8
wait_screen 60 physics_drawn ||
    fail "F8: $(red_pixels "$WORK/now.png") red (before $red_before), $(green_pixels "$WORK/now.png") green pixels"
keep_screenshot "$WORK/now.png" windows_overlays.png
echo "F6, F7 and F8 overlays drawn"
# Both off again for the console.
send_key F8
send_key F6
overlays_off() { [ "$(green_pixels "$WORK/now.png")" -lt 1500 ] && ! panel_shown; }
wait_screen 60 overlays_off || fail "F6 and F8 did not turn the overlays off"

# F12: a PNG of the frame in Screenshots/.
hold_key_until F12 60 grep -q "Snapshot saved to Screenshots/" "$WORK/log.txt" || fail "F12 saved no snapshot"
png=$(sed -n 's/.*Snapshot saved to \(Screenshots\/[^ ]*\.png\).*/\1/p' "$WORK/log.txt" | head -n 1)
[ -f "$WORK/$png" ] || fail "no file $png"
[ "$(identify -format '%m %w %h' "$WORK/$png")" = "PNG 1280 720" ] || fail "$png: $(identify "$WORK/$png" 2>&1)"
shot_sky=$(count "$WORK/$png" 1280x720+0+0 'rgb(0,51,102)')
[ "$shot_sky" -gt 100000 ] || fail "$png holds no scene ($shot_sky sky pixels)"
echo "F12 wrote $png"

# The console: "spawn cube 3" answered in green.
open_console
type_line "spawn cube 3"
typed_reaches() { [ "$(field 6 "$(ink "$WORK/now.png" 100 398 112 418)")" -gt 3 ]; }
wait_screen 60 typed_reaches || fail "typed text not shown"
answered() { reads_as "$(newest_line "$WORK/now.png")" 2 50; }
submit answered || fail "no green answer: $(newest_line "$WORK/now.png")"
keep_screenshot "$WORK/now.png" windows_console.png
echo "console answered 'spawn cube 3'"
type_line "quit"
xdotool key Return
wait_exit 120
[ "$EXIT_CODE" = 0 ] || fail "quit: exit code $EXIT_CODE"
closing_lines_ok
replays_alike "$WORK/windows.journal"
replayed_png="$WORK/replay-windows/$png"
[ -f "$replayed_png" ] || fail "the replay wrote no $png"
[ "$(compare -metric AE "$WORK/$png" "$replayed_png" null: 2>&1 || true)" = 0 ] ||
    fail "the replay's $png differs from the recording's"
echo "windows_game: ok"
