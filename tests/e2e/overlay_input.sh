#!/usr/bin/env bash
# F6 then F7 in debug mode: the keyboard, mouse and gamepad views; the W key's rectangle turns
# from white to blue while W is held and back to white after; the mouse's axis sums are printed.
source "$(dirname "$0")/helpers/lib.sh" "$@"
source "$(dirname "$0")/helpers/overlay_lib.sh"

prepare_game "$(debug_config 1)"
start_and_wait_window 180
wait_drawn
send_key F6
send_key F7
# The views are drawn once the W key's white rectangle shows.
w_key_is() { [ "$(count_colour "$1" 962 310 5 6 "$2" "$3" "$4")" -ge 25 ]; }
wait_screen_condition 60 "$WORK/views.png" w_key_is "$WORK/views.png" 255 255 255 || fail "F6 and F7 showed no input views"
keep_screenshot "$WORK/views.png" overlay_views.png

# Screen = (640 + x, 360 - y) for overlay x, y upwards. W: layout (0.1475, -0.115) from (0, -300).
expect_colour "$WORK/views.png" 962 310 5 6 255 255 255 25 "W key, up"
expect_colour "$WORK/views.png" 875 246 5 5 102 102 102 20 "Esc key, grey"
expect_colour "$WORK/views.png" 970 173 5 5 102 102 102 20 "mouse body"
expect_colour "$WORK/views.png" 948 127 5 5 255 255 255 20 "left mouse button, up"
expect_colour "$WORK/views.png" 1144 168 5 5 102 102 102 20 "pad body"
# No pad is connected: its buttons and caps are Disabled, dark grey.
expect_colour "$WORK/views.png" 1182 162 5 5 76 76 76 20 "pad A button, disabled"
expect_colour "$WORK/views.png" 1125 175 5 5 76 76 76 20 "left stick cap, disabled"
expect_colour "$WORK/views.png" 1139 175 2 5 102 102 102 8 "left stick well"
expect_colour "$WORK/views.png" 900 180 80 12 235 235 235 10 "mouse x axis text"
expect_colour "$WORK/views.png" 960 210 80 12 235 235 235 10 "mouse y axis text"

# W is held until its rectangle turns blue.
hold_key_until w 60 screen_shows "$WORK/held.png" w_key_is "$WORK/held.png" 0 0 255 ||
    fail "W key, held: $(count_colour "$WORK/held.png" 962 310 5 6 0 0 255) blue pixels"
keep_screenshot "$WORK/held.png" overlay_input.png
expect_no_colour "$WORK/held.png" 962 310 5 6 255 255 255 "W key while held"
wait_screen_condition 60 "$WORK/released.png" w_key_is "$WORK/released.png" 255 255 255 || fail "W key, not up again"

# F7 again: back to the statistics panel, the views are gone.
send_key F7
panel_back() { [ "$(count_colour "$WORK/panel.png" 1018 570 5 30 0 186 186)" -ge 20 ]; }
wait_screen_condition 60 "$WORK/panel.png" panel_back || fail "no statistics panel after the second F7"
# The views' greys are gone; white is no sign, as the walk may have brought a white box behind them.
expect_no_colour "$WORK/panel.png" 970 173 5 5 102 102 102 "mouse body after F7"
expect_no_colour "$WORK/panel.png" 1144 168 5 5 102 102 102 "pad body after F7"
expect_colour "$WORK/panel.png" 1018 570 5 30 0 186 186 20 "statistics panel after the second F7"
closes_cleanly "$WINDOW" 30
