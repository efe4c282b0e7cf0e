#!/usr/bin/env bash
# The game's window shows the dark blue clear colour with the ground grid, the back buffer scaled
# into a window of another size (compared with the game's own snapshot of the back buffer); the
# graphics stages log their lines and shutdown cleans up.
source "$(dirname "$0")/helpers/lib.sh" "$@"

config='[display]
WindowWidth=640
WindowHeight=360
WindowX=0
WindowY=0
ResolutionX=1280
ResolutionY=720
[game]
Debug=0'
prepare_game "$config"

start_and_wait_window 60
# A frame of the scene: the clear colour fills most of the window.
main_colour() { convert "${1:-$WORK/frame.png}" -crop 640x360+0+0 +repage -format %c histogram:info: | sort -rn | head -n 1; }
scene_drawn() { grep -q "(0,51,102)" <<<"$(main_colour)"; }
wait_screen_condition 60 "$WORK/frame.png" scene_drawn || true

# The geometry of the scaling: the game's own snapshot (F12) is the back buffer at its 1280 x 720, and
# halved it must be what the 640 x 360 window shows, every pixel in its place. At the quit prompt
# nothing moves, so the two are of the same picture.
prompt_shown() { main_colour "$WORK/prompt.png" | grep -q "(0,38,7[67])"; }
hold_key_until Escape 60 screen_shows "$WORK/prompt.png" prompt_shown || fail "Esc brought no quit prompt"
snapshot_saved() { grep -q "Snapshot saved to Screenshots/" "$WORK/log.txt"; }
hold_key_until F12 60 snapshot_saved || fail "F12 saved no snapshot"
back_buffer=$(ls "$WORK"/Screenshots/*.png)
[ "$(identify -format %wx%h "$back_buffer")" = 1280x720 ] ||
    fail "the back buffer is $(identify -format %wx%h "$back_buffer"), not 1280x720"
screenshot "$WORK/window.png"
# The window's linear filter at 2:1 averages each 2 x 2 block, as -scale does.
convert "$back_buffer" -scale 640x360 "$WORK/halved.png"
convert "$WORK/window.png" -crop 640x360+0+0 +repage "$WORK/shown.png"
mean_error=$(compare -metric MAE "$WORK/halved.png" "$WORK/shown.png" null: 2>&1 | sed -E 's/.*\((.*)\).*/\1/' || true)
echo "graphics_frame: back buffer halved against the window: mean error $mean_error"
awk -v e="$mean_error" 'BEGIN { exit !(e != "" && e < 0.01) }' ||
    fail "the window is not the back buffer scaled to it (mean error $mean_error)"
# Generous: sanitizer builds on a loaded machine take a while to shut down.
closes_cleanly "$WINDOW" 90

# The clear colour is what most of the window shows around the scene; nothing is drawn outside it.
common=$(main_colour)
grep -q "(0,51,102)" <<<"$common" || fail "the clear colour is not the window's main colour: $common"
[ "$(pixel "$WORK/frame.png" 700 100)" = "0,0,0" ] || fail "something drawn outside the window"
# The grid: dark pixels (lines) inside the window, and only a few of them.
dark=$(convert "$WORK/frame.png" -crop 640x360+0+0 -threshold 10% -negate -format "%[fx:int(mean*w*h)]" info:)
[ "$dark" -gt 100 ] && [ "$dark" -lt 20000 ] || fail "grid pixels: $dark"

stamp='\[[0-2][0-9]:[0-5][0-9]:[0-5][0-9]\] '
for line in "Enumerating hardware\.\.\." "> .+" "> [0-9]+MB / [0-9]+Hz" "done!" "Initializing D3D11\.\.\. done!" \
    "Loading shaders\.\.\. done!" "Loading starting graphics\.\.\. done!" "Cleaning D3D11\.\.\. done!"; do
    grep -q -E "^$stamp$line\$" "$WORK/log.txt" || fail "log line '$line'"
done
grep -q "message box" "$WORK/stderr.txt" && fail "a message box: $(cat "$WORK/stderr.txt")"
exit 0
