#!/usr/bin/env bash
# The pause key freezes the world (the falling cubes and moving platforms stop) and shows the pulsing
# "GAME PAUSED"; a second press lets the world move again. The run is recorded, and its replay must
# pause and go on at the same frames: the same world at the end.
source "$(dirname "$0")/helpers/lib.sh" "$@"

prepare_game "$(small_config)"
GAME_ARGS=(--record "$WORK/pause.journal")
start_and_wait_window 120
wait_drawn

# The whole frame but the band where the pause text pulses (centred on y = 200).
scene() { convert "$1" -crop 640x360+0+0 +repage -fill black -draw "rectangle 0,175 639,225" "$2"; }
differ() { [ "$(compare -metric AE -fuzz 5% "$1" "$2" null: 2>&1 || true)" != 0 ]; }
# The pause text, white blended over the sky by its pulse, around y = 200 where it is centred.
text_shown() { [ "$(pause_text_pixels "$1" 300x40+170+185)" -gt 50 ]; }

# P is held until the text shows: a press must last a frame, however long frames take.
hold_key_until p 60 screen_shows "$WORK/paused1.png" text_shown "$WORK/paused1.png" ||
    fail "no GAME PAUSED text seen after P"
# Paused: the scene comes to rest (the camera may still be settling behind the player for a few
# frames, the platforms and cubes stop at once) while the text keeps pulsing.
scene "$WORK/paused1.png" "$WORK/a.png"
still() {
    scene "$WORK/paused2.png" "$WORK/b.png"
    if differ "$WORK/a.png" "$WORK/b.png"; then cp "$WORK/b.png" "$WORK/a.png"; return 1; fi
}
wait_screen_condition 60 "$WORK/paused2.png" still || fail "the scene kept moving while paused"
text_band() { convert "$1" -crop 300x40+170+185 +repage "$2"; }
text_band "$WORK/paused2.png" "$WORK/t1.png"
pulsed() { text_band "$WORK/paused3.png" "$WORK/t2.png"; differ "$WORK/t1.png" "$WORK/t2.png"; }
wait_screen_condition 60 "$WORK/paused3.png" pulsed || fail "the pause text does not pulse"
scene "$WORK/paused3.png" "$WORK/b.png"
differ "$WORK/a.png" "$WORK/b.png" && fail "the scene moved while paused"

# P again: held until the scene moves away from the paused one; then it keeps moving.
moving() { scene "$WORK/playing1.png" "$WORK/c.png"; differ "$WORK/a.png" "$WORK/c.png"; }
hold_key_until p 60 screen_shows "$WORK/playing1.png" moving ||
    fail "the scene stayed frozen after the second pause press"
moves_on() { scene "$WORK/playing2.png" "$WORK/d.png"; differ "$WORK/c.png" "$WORK/d.png"; }
wait_screen_condition 60 "$WORK/playing2.png" moves_on || fail "the scene stopped again after the second pause press"
closes_cleanly "$WINDOW" 60
replays_alike "$WORK/pause.journal"
echo "input_pause: ok"
