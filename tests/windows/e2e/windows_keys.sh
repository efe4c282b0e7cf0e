#!/usr/bin/env bash
# Keys under Wine as players press them, and the mouse. The first motion of the mouse does not turn
# the camera more than it moved. Left Shift (raw input reports the generic Shift) lights the
# input view's Left Shift and the player sprints: walking right with D, Left Shift held draws a
# velocity line about twice as long in the physics view (F8). With German and French layouts the
# key left of 1 (a dead key on both) opens the console, types nothing, "spawn cube 3" typed after it
# runs, and after it closes the console again, an Esc is seen (debug mode quits at once: exit code 0,
# the closing lines). On French the key where US has W (labelled Z) walks forward: it lights the
# view's W, and the key labelled W does not.
# Usage: windows_keys.sh <program that starts korvel.exe> <project folder>; KORVEL_LINUX_BUILD: the
# Linux build folder.
helpers="$2/tests/e2e/helpers"
source "$helpers/lib.sh" "$@"
source "$2/tests/windows/wine_lib.sh"
source "$helpers/overlay_lib.sh"
source "$helpers/console_lib.sh"
BIN_DIR=${KORVEL_LINUX_BUILD:?the Linux build folder}
# The layout is the run's own display's: put it back for the checks after this one.
keys_cleanup() {
    setxkbmap us 2>/dev/null || true
    wine_cleanup
}
trap keys_cleanup EXIT
keymap() { xkbcomp -xkb "$DISPLAY" "$WORK/keymap.xkb" 2>/dev/null; }
keycode_at() { keymap && awk -v name="<$1>" '$1 == name && $2 == "=" { sub(/;/, "", $3); print $3; exit }' "$WORK/keymap.xkb"; }

start_keys_game() {
    prepare_game "$(printf '%s\n' "$CONSOLE_CONFIG" | sed 's/^\[game\]$/Borderless=1\n[game]/'; echo CameraWobble=0)"
    start_and_wait_window 600
    wait_drawn
    xdotool windowfocus "$WINDOW" 2>/dev/null || true
}
# The input views (F6, F7): a key's rectangle is white while up, blue while held.
rect_is() { [ "$(count_colour "$1" "$2" "$3" 5 6 "$4" "$5" "$6")" -ge 25 ]; }
W_RECT=(962 310)
SHIFT_RECT=(878 372)
views_shown() { rect_is "$WORK/views.png" "${W_RECT[@]}" 255 255 255; }
show_views() {
    send_key F6
    send_key F7
    wait_screen_condition 60 "$WORK/views.png" views_shown || fail "F6 and F7 showed no input views"
}
hide_views() {
    send_key F7
    send_key F6
    views_gone() { ! rect_is "$WORK/now.png" "${W_RECT[@]}" 255 255 255; }
    wait_screen 60 views_gone || fail "the input views stayed"
}

# Ends with Esc after the console key closed the console: the Esc must be seen.
console_by_position() {
    local tlde
    tlde=$(keycode_at TLDE)
    [ -n "$tlde" ] || fail "$1: no key left of 1"
    SHOT=shot hold_key_until "$tlde" 60 screen_shows "$WORK/now.png" console_open || fail "$1: the key left of 1 did not open the console"
    wait_screen 60 console_down || fail "$1: the console did not slide fully down"
    [ "$(field 6 "$(typed_text "$WORK/now.png")")" = 0 ] || fail "$1: the console key typed: $(typed_text "$WORK/now.png")"
    type_line "spawn cube 3"
    spawned() { reads_as "$(newest_line "$WORK/now.png")" 2 50; }
    submit spawned || fail "$1: 'spawn cube 3' after the console key was not answered in green"
    keep_screenshot "$WORK/now.png" "windows_console_$1.png"
    SHOT=shot hold_key_until "$tlde" 60 screen_shows "$WORK/now.png" console_closed || fail "$1: the key left of 1 did not close the console"
    gone() { ! kill -0 "$GAME_PID" 2>/dev/null; }
    hold_key_until Escape 60 gone || fail "$1: Esc after the console key was lost (the game still runs)"
    wait_exit 120
    [ "$EXIT_CODE" = 0 ] || fail "$1: Esc: exit code $EXIT_CODE"
    tail -n 4 "$WORK/log.txt" | sed -E 's/^\[[0-2][0-9]:[0-5][0-9]:[0-5][0-9]\] //' >"$WORK/tail.txt"
    printf '%s\n' "Main loop terminated!" "Cleaning D3D11... done!" "Releasing files... done!" \
        "----> END OF DEBUG CONSOLE <----" >"$WORK/expected.txt"
    diff "$WORK/tail.txt" "$WORK/expected.txt" >/dev/null || { cat "$WORK/tail.txt" >&2; fail "$1: closing lines"; }
    echo "$1: the key left of 1 opened the console, 'spawn cube 3' ran, Esc after it quit"
}

# --- The first mouse motion on the US layout: the pointer starts outside the window, which confines
# it; a motion of one pixel then turns the camera by one pixel's worth, not by the whole way from
# Wine's first idea of the pointer (0, 0) to where it is (a first report of 1279 pixels).
setxkbmap us
xdotool mousemove 1700 900
start_keys_game
frames_drawn "$WINDOW" 10 || fail "no frames"
shot "$WORK/before.png"
xdotool mousemove_relative 1 0
frames_drawn "$WINDOW" 10 || fail "no frames after the motion"
shot "$WORK/after.png"
# The ground band (grid lines, the wall's foot, the figure's legs), below the moving platforms.
ground() { convert "$1" -crop 1280x260+0+460 +repage "$2"; }
ground "$WORK/before.png" "$WORK/ground-before.png"
ground "$WORK/after.png" "$WORK/ground-after.png"
changed=$(compare -metric AE -fuzz 10% "$WORK/ground-before.png" "$WORK/ground-after.png" null: 2>&1 || true)
changed=${changed%%.*}
keep_screenshot "$WORK/after.png" windows_first_motion.png
[ "$changed" -lt 3000 ] || fail "a one-pixel first motion changed $changed pixels of the ground: the camera turned"
echo "a one-pixel first motion changed $changed pixels of the ground"

# --- Sprint on the US layout.
show_views
hold_key_until Shift_L 60 screen_shows "$WORK/shift.png" rect_is "$WORK/shift.png" "${SHIFT_RECT[@]}" 0 0 255 ||
    fail "Left Shift held did not light the view's Left Shift: $(count_colour "$WORK/shift.png" "${SHIFT_RECT[@]}" 5 6 0 0 255) blue pixels"
keep_screenshot "$WORK/shift.png" windows_left_shift.png
echo "Left Shift lights the input view's Left Shift"
hide_views
send_key F8
marker_row() {
    convert "$1" -crop 9x200+636+380 +repage -depth 8 txt:- |
        awk -F'[(),:]' 'NR > 1 && $4 > 240 && $5 < 20 && $6 < 20 { n[$2]++ }
            END { for (y in n) if (n[y] == 9) { s += y; c++ } if (c >= 6) print int(s / c + 380 + 0.5) }'
}
marker_found() { y=$(marker_row "$WORK/marker.png"); [ -n "$y" ]; }
wait_screen_condition 60 "$WORK/marker.png" marker_found || fail "F8 drew no marker on the player"
right_line() { count_colour "$1" 646 $((y - 2)) 400 5 0 255 0 8; }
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
sprinting() { sprint=$(right_line "$WORK/sprint.png"); [ "$sprint" -ge $((walk * 17 / 10)) ]; }
sprinted=0
hold_key_until Shift_L 60 screen_shows "$WORK/sprint.png" sprinting && sprinted=1
HELD_KEY=d
[ "$sprinted" = 1 ] || fail "sprinting drew a line of ${sprint:-?} px against the walk's $walk px"
[ "$sprint" -le $((walk * 23 / 10)) ] || fail "sprinting drew a line of $sprint px against the walk's $walk px"
xdotool keyup d
HELD_KEY=
keep_screenshot "$WORK/sprint.png" windows_sprint.png
echo "sprint: velocity line walking $walk px, sprinting $sprint px"
closes_cleanly "$WINDOW" 60

# --- German: the key left of 1 is a dead circumflex.
setxkbmap de
start_keys_game
console_by_position de

# --- French: the key left of 1 is the square sign (dead on no layout key of its own here); Z/W swapped.
setxkbmap fr
start_keys_game
show_views
ad02=$(keycode_at AD02)
ab01=$(keycode_at AB01)
hold_key_until "$ab01" 60 frames_drawn "$WINDOW" 10 || fail "fr: no frames while the key labelled W was held"
shot "$WORK/labelled.png"
rect_is "$WORK/labelled.png" "${W_RECT[@]}" 255 255 255 || fail "fr: the key labelled W (bottom row) walked forward"
hold_key_until "$ad02" 60 screen_shows "$WORK/forward.png" rect_is "$WORK/forward.png" "${W_RECT[@]}" 0 0 255 ||
    fail "fr: the key where US has W (labelled Z) did not light the view's W"
echo "fr: the key where US has W is forward, the key labelled W is not"
hide_views
console_by_position fr
echo "windows_keys: ok"
