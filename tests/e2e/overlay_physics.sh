#!/usr/bin/env bash
# F8 in debug mode: the physics wireframe, in Bullet's colours where the bodies stand, and a red
# marker on each entity in view; without debug mode F6 and F8 draw nothing.
source "$(dirname "$0")/helpers/lib.sh" "$@"
source "$(dirname "$0")/helpers/overlay_lib.sh"

red_pixels() { count_colour "$1" 0 0 1280 720 255 0 0 8; }
# Bullet draws the static ground plane's wireframe in green across the whole view.
green_pixels() { count_colour "$1" 0 0 1280 720 0 255 0 8; }

# run DEBUG CONDITION: the game until a frame is drawn (off-DEBUG.png), then F6 and F8 until the
# screen meets CONDITION (on-DEBUG.png).
run() {
    prepare_game "$(debug_config "$1")"
    start_and_wait_window 180
    wait_drawn
    cp "$WORK/drawn.png" "$WORK/off-$1.png"
    send_key F6
    send_key F8
    wait_screen_condition 60 "$WORK/on-$1.png" "$2" || true
    closes_cleanly "$WINDOW" 30
}

# Debug mode: the markers (at least three 10 x 10) and the wireframe are drawn.
overlay_drawn() {
    [ "$(red_pixels "$WORK/on-1.png")" -ge $(($(red_pixels "$WORK/off-1.png") + 300)) ] &&
        [ "$(green_pixels "$WORK/on-1.png")" -ge 1500 ] &&
        [ "$(count_colour "$WORK/on-1.png" 0 0 200 720 0 255 0 8)" -ge 500 ] &&
        [ "$(count_colour "$WORK/on-1.png" 588 520 18 90 255 0 0 8)" -ge 60 ]
}
run 1 overlay_drawn
keep_screenshot "$WORK/on-1.png" overlay_physics.png
before=$(red_pixels "$WORK/off-1.png")
after=$(red_pixels "$WORK/on-1.png")
echo "pure red pixels: $before without F8, $after with F8"
# At least three 10 x 10 markers.
[ "$after" -ge $((before + 300)) ] || fail "F8 drew $((after - before)) red pixels"
green=$(green_pixels "$WORK/on-1.png")
echo "pure green pixels with F8: $green"
[ "$green" -ge 1500 ] || fail "F8 drew only $green green wireframe pixels"

# The wireframe in its own colours where the bodies stand, which nothing in the scene draws: the
# wall (static, Bullet's green for a body at rest) along its edges at the left of the view, and the
# player's cylinder (kinematic bodies in Bullet's red) beside the legs of the model, which the camera
# keeps on the centre column.
wall=$(count_colour "$WORK/on-1.png" 0 0 200 720 0 255 0 8)
left=$(count_colour "$WORK/on-1.png" 588 520 18 90 255 0 0 8)
right=$(count_colour "$WORK/on-1.png" 674 520 18 90 255 0 0 8)
echo "wireframe: $wall green pixels over the wall, $left and $right red ones at the player's sides"
[ "$(count_colour "$WORK/off-1.png" 0 0 200 720 0 255 0 8)" = 0 ] || fail "green at the wall before F8"
[ "$wall" -ge 500 ] || fail "F8 drew $wall green wireframe pixels over the wall"
[ "$left" -ge 60 ] && [ "$right" -ge 60 ] || fail "F8 drew $left and $right red pixels of the player's cylinder"

# Without debug mode the overlay draws nothing; F8 still has the entity pass mark the model's
# vertices (small red numbers and one green square), which is not the overlay's.
# The entity pass's red numbers show that F8 was taken, and F6 before it.
entity_marks() { [ "$(red_pixels "$WORK/on-0.png")" -ge $(($(red_pixels "$WORK/off-0.png") + 20)) ]; }
run 0 entity_marks
[ "$(red_pixels "$WORK/on-0.png")" -ge $(($(red_pixels "$WORK/off-0.png") + 20)) ] || fail "Debug=0: F8 marked no vertices"
green=$(green_pixels "$WORK/on-0.png")
echo "Debug=0: pure green pixels after F8: $green"
[ "$green" -le 200 ] || fail "Debug=0: F8 drew $green green pixels"
expect_no_colour "$WORK/on-0.png" 1016 530 210 110 0 186 186 "Debug=0: statistics panel"
