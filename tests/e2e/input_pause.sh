#!/usr/bin/env bash
# The pause key freezes the world (the falling cubes and moving platforms stop) and shows the pulsing
# "GAME PAUSED"; a second press lets the world move again.
source "$(dirname "$0")/helpers/lib.sh" "$@"

prepare_game '[display]
WindowWidth=640
WindowHeight=360
ResolutionX=640
ResolutionY=360
[game]
Debug=0'
start_game 120
wait_window >/dev/null || fail "no window titled Korvel"
wait_log "Entering main loop..."
sleep 4

tap() {
    xdotool keydown "$1"
    sleep 0.15
    xdotool keyup "$1"
    sleep 0.15
}
# The whole frame but the band where the pause text pulses (centred on y = 200).
scene() { convert "$1" -crop 640x360+0+0 +repage -fill black -draw "rectangle 0,175 639,225" "$2"; }
differ() { [ "$(compare -metric AE -fuzz 5% "$1" "$2" null: 2>&1 || true)" != 0 ]; }
# Bright pixels in the band around y = 200 where the text is centred.
text_ink() { convert "$1" -crop 300x40+170+185 +repage -threshold 90% -format "%[fx:mean*w*h]" info:; }

tap p
shots=()
for i in 1 2 3 4 5 6; do
    screenshot "$WORK/paused$i.png"
    shots+=("$WORK/paused$i.png")
    sleep 0.25
done
scene "$WORK/paused1.png" "$WORK/a.png"
scene "$WORK/paused6.png" "$WORK/b.png"
differ "$WORK/a.png" "$WORK/b.png" && fail "the scene kept moving while paused"
ink=0
for s in "${shots[@]}"; do
    n=$(text_ink "$s")
    awk -v n="$n" 'BEGIN { exit !(n > 50) }' && ink=1
done
[ "$ink" = 1 ] || fail "no GAME PAUSED text seen while paused"

tap p
screenshot "$WORK/playing1.png"
sleep 1.5
screenshot "$WORK/playing2.png"
scene "$WORK/playing1.png" "$WORK/c.png"
scene "$WORK/playing2.png" "$WORK/d.png"
differ "$WORK/c.png" "$WORK/d.png" || fail "the scene stayed frozen after the second pause press"
echo "input_pause: ok"
