#!/usr/bin/env bash
# The player walks, sprints and jumps, read from the physics view (F8): each entity's velocity over
# the next 0.1 s is a green line from its red marker, and the camera keeps the player's marker in
# place. Walking right (D) draws a line to the right; Left Shift held with it makes it twice as long
# (sprint: 4 m/s against 2); Space draws a line straight up, 2.5 times the walk's at take-off (5 m/s),
# and the player lands again.
# The run is recorded, and its replay must reach the same world.
source "$(dirname "$0")/helpers/lib.sh" "$@"
source "$(dirname "$0")/helpers/overlay_lib.sh"

prepare_game "$(debug_config 1; echo CameraWobble=0)"
GAME_ARGS=(--record "$WORK/moves.journal")
start_and_wait_window 180
wait_drawn
send_key F8

# The player's marker: the 10 x 10 red square on the centre column, below the horizon.
marker_row() {
    convert "$1" -crop 9x200+636+380 +repage -depth 8 txt:- |
        awk -F'[(),:]' 'NR > 1 && $4 > 240 && $5 < 20 && $6 < 20 { n[$2]++ }
            END { for (y in n) if (n[y] == 9) { s += y; c++ } if (c >= 6) print int(s / c + 380 + 0.5) }'
}
marker_found() { y=$(marker_row "$WORK/marker.png"); [ -n "$y" ]; }
wait_screen_condition 60 "$WORK/marker.png" marker_found || fail "F8 drew no marker on the player"
echo "world_jump_sprint: the player's marker is centred on row $y"

# Green pixels of the velocity line: to the right of the marker along its row, or above it.
right_line() { count_colour "$1" 646 $((y - 2)) 400 5 0 255 0 8; }
up_line() { count_colour "$1" 637 $((y - 250)) 7 244 0 255 0 8; }
# How far up the line reaches from the marker's centre: its top end, whatever the figure hides of it.
up_reach() {
    convert "$1" -crop 7x244+637+$((y - 250)) +repage -depth 8 txt:- | awk -F'[(),:]' '
        NR > 1 && $4 < 8 && $5 > 247 && $6 < 8 { if (top == "" || $2 < top) top = $2 }
        END { print top == "" ? 0 : 250 - top }'
}

# Standing: no line.
standing() { [ "$(right_line "$WORK/stand.png")" -le 3 ] && [ "$(up_line "$WORK/stand.png")" -le 3 ]; }
wait_screen_condition 60 "$WORK/stand.png" standing || fail "the player does not stand still at the start"

# Walking right: a line of some length, the same in two screenshots in a row (the pace is steady).
walk=0
walking() {
    local now
    now=$(right_line "$WORK/walk.png")
    [ "$now" -ge 20 ] && [ $((now - walk)) -le 2 ] && [ $((walk - now)) -le 2 ] && return 0
    walk=$now
    return 1
}
HELD_KEY=d
xdotool keydown d
wait_screen_condition 60 "$WORK/walk.png" walking || fail "walking right drew no steady velocity line (last $walk px)"
# Sprinting: Left Shift held as well; the line grows to about twice the walk's.
sprinting() { sprint=$(right_line "$WORK/sprint.png"); [ "$sprint" -ge $((walk * 17 / 10)) ]; }
sprinted=0
hold_key_until Shift_L 60 screen_shows "$WORK/sprint.png" sprinting && sprinted=1
HELD_KEY=d # still down: let go at the end, or by the cleanup on a failure
[ "$sprinted" = 1 ] || fail "sprinting drew a line of ${sprint:-?} px against the walk's $walk px"
[ "$sprint" -le $((walk * 23 / 10)) ] || fail "sprinting drew a line of $sprint px against the walk's $walk px"
xdotool keyup d
HELD_KEY=
wait_screen_condition 60 "$WORK/stand.png" standing || fail "the player did not stop"

# Jumping: at take-off the line is what 5 m/s gives, 2.5 times the walk's 2 m/s, and it shortens as the
# player rises. Space held jumps again at each landing: screenshots until one catches the line within
# 15 % of the take-off length (a jump of half the height starts at 71 % of the speed); none is longer.
jump_expected=$((walk * 5 / 2))
jump_max=0
jumping() {
    local now
    now=$(up_reach "$WORK/jump.png")
    [ "$now" -le $((jump_expected * 115 / 100)) ] || fail "jumping drew a line of $now px, over 115 % of the $jump_expected px of 5 m/s"
    [ "$now" -le "$jump_max" ] || jump_max=$now
    [ "$now" -ge $((jump_expected * 85 / 100)) ]
}
hold_key_until space 60 screen_shows "$WORK/jump.png" jumping ||
    fail "jumping drew an upward line of at most $jump_max px, the take-off at 5 m/s $jump_expected px"
wait_screen_condition 60 "$WORK/stand.png" standing || fail "the player did not land"
echo "world_jump_sprint: velocity line walking $walk px, sprinting $sprint px, jumping $jump_max px up ($jump_expected px expected)"
if [ -n "${KORVEL_E2E_KEEP:-}" ]; then mkdir -p "$KORVEL_E2E_KEEP" && cp "$WORK"/*.png "$KORVEL_E2E_KEEP"/; fi
closes_cleanly "$WINDOW" 60
replays_alike "$WORK/moves.journal"
