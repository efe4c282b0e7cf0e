#!/usr/bin/env bash
# The starting scene on screen: grid, wall, platforms, cubes and the character model; holding the
# forward key moves the view; R puts the cubes back up and they fall into view again.
# Waits poll the screen rather than sleep fixed times: on a loaded machine frames are slow, and below
# 24 frames per second the world runs slower than real time. The run is recorded, and its replay must
# reach the same world.
source "$(dirname "$0")/helpers/lib.sh" "$@"
prepare_game '[display]
WindowWidth=1280
WindowHeight=720
ResolutionX=1280
ResolutionY=720
WindowX=0
WindowY=0
[game]
Debug=0
CameraWobble=1'

# count FILE GEOMETRY COLOUR: pixels of about that colour inside the region WxH+X+Y.
count() {
    convert "$1" -crop "$2" +repage -fuzz 3% -fill black +opaque "$3" -fill white -opaque "$3" \
        -format "%[fx:int(mean*w*h+0.5)]" info:
}
CUBE='rgb(229,255,255)'   # an awake cube: vertex colour (0.9, 1.1, 2.0) clamped
WHITE='rgb(255,255,255)'  # the wall, the platforms, the model, sleeping cubes
GRID='rgb(0,0,0)'
SKY='rgb(0,51,102)'
full=1280x720+0+0

# far_line FILE: the first row below the horizon holding a long run of grid colour: the grid's far
# edge, 5 m ahead at the start. Walking toward it brings it down the screen.
far_line() {
    convert "$1" -crop 1280x350+0+365 +repage -fuzz 3% -fill red +opaque "$GRID" -fill white -opaque "$GRID" \
        -fill black -opaque red -colorspace Gray -scale '1x350!' -depth 16 txt:- |
        sed -n 's/^0,\([0-9]*\): (\([0-9]*\).*/\1 \2/p' | awk '$2 * 1280 / 65535 > 300 { print $1 + 365; exit }'
}

# cubes_in_view FILE: pixels of awake cubes.
cubes_in_view() { count "$1" $full "$CUBE"; }

GAME_ARGS=(--record "$WORK/scene.journal")
start_and_wait_window 300
wait_log "Loaded FBX scene from file 'chara.fbx'" 60

# The cube from 6 m lands on the spinning platform in front of the camera.
cubes_landed() { [ "$(cubes_in_view "$WORK/scene.png")" -gt 5000 ]; }
wait_screen_condition 90 "$WORK/scene.png" cubes_landed || fail "no cubes in view ($(cubes_in_view "$WORK/scene.png") pixels)"
kill -0 "$GAME_PID" || fail "the game ended"
[ "$(count "$WORK/scene.png" $full "$SKY")" -gt 200000 ] || fail "no clear colour"
[ "$(count "$WORK/scene.png" $full "$GRID")" -gt 2000 ] || fail "no grid lines"
# The wall stands at the left edge, across the view.
[ "$(count "$WORK/scene.png" 150x300+0+150 "$WHITE")" -gt 20000 ] || fail "no wall at the left"
[ "$(count "$WORK/scene.png" $full "$WHITE")" -gt 60000 ] || fail "too little of wall and platforms"
# The model below the centre, where the player stands.
[ "$(count "$WORK/scene.png" 400x370+440+330 "$WHITE")" -gt 3000 ] || fail "no character model"

# Holding the forward key walks the player, and the camera behind it, toward +z: the key stays down
# until the far edge of the grid has come down the screen.
before=$(far_line "$WORK/scene.png")
[ -n "$before" ] || fail "no far edge of the grid"
walked() { after=$(far_line "$WORK/walked.png"); [ -n "$after" ] && [ $((after - before)) -ge 3 ]; }
hold_key_until w 90 screen_shows "$WORK/walked.png" walked ||
    fail "walking forward did not move the view (far edge at row $before, then ${after:-none})"

# R while the game is paused: the world does not step, so the cubes stay where R put them (above
# the view) however long the screenshots take; the player is back at its start. P is held until the
# pause text shows, and R goes through window messages, which reach the game even between frames.
# The pulsing pause text, centred on row 200, is left out of the counts.
paused_text() { [ "$(pause_text_pixels "$WORK/paused.png" 520x40+380+180)" -gt 150 ]; }
hold_key_until p 90 screen_shows "$WORK/paused.png" paused_text || fail "P did not pause the game"
xdotool key r
without_text() { convert "$1" -fill black -draw 'rectangle 0,160 1279,240' "$2"; }
player_back() { back=$(far_line "$WORK/reset.png"); [ -n "$back" ] && [ "$back" -le $((before + 2)) ]; }
wait_screen_condition 90 "$WORK/reset.png" player_back || fail "R did not put the player back (far edge at row ${back:-none})"
without_text "$WORK/reset.png" "$WORK/reset-scene.png"
reset=$(cubes_in_view "$WORK/reset-scene.png")
[ "$reset" -lt 2000 ] || fail "R left cubes in view ($reset pixels)"

# P again: the cubes fall back into view.
fallen_into_view() { fallen=$(cubes_in_view "$WORK/fallen.png"); [ "$fallen" -gt 5000 ]; }
hold_key_until p 90 screen_shows "$WORK/fallen.png" fallen_into_view ||
    fail "the cubes did not fall back into view (${fallen:-0} pixels)"
kill -0 "$GAME_PID" || fail "the game ended"

[ -n "${KORVEL_E2E_KEEP:-}" ] && cp "$WORK"/*.png "$KORVEL_E2E_KEEP"/
closes_cleanly "$WINDOW" 120
replays_alike "$WORK/scene.journal"
echo "world_scene: ok (far grid edge row $before -> $after; cube pixels after R $reset -> $fallen)"
