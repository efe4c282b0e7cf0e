#!/usr/bin/env bash
# Typing in the developer console with a German layout, as players do. The console key is found by its
# position (left of 1, a dead circumflex there): it opens the console, types nothing and leaves no
# accent, so "spawn cube 2" runs. AltGr types its characters (x, AltGr+q, y gives "x@y"), a dead key
# composes ("^" then "e" gives "ê"), and a character the layout lacks arrives from a key given to it.
# Each typed line is checked against the same line typed on a US layout, drawn by the console's answer
# "Unrecognized command: '...'".
source "$(dirname "$0")/helpers/lib.sh" "$@"
source "$(dirname "$0")/helpers/console_lib.sh"
source "$(dirname "$0")/helpers/desktop_lib.sh"

setxkbmap de
TLDE=$(keycode_at TLDE)
[ -n "$TLDE" ] || fail "no key left of 1"
[ "$(first_symbol TLDE)" = dead_circumflex ] || fail "the German layout types '$(first_symbol TLDE)' left of 1"

start_console_game
SHOT=shot hold_key_until "$TLDE" 60 screen_shows "$WORK/now.png" console_open || fail "the console key (by position) did not open the console"
wait_screen 60 console_down || fail "the console did not slide fully down"
[ "$(field 6 "$(typed_text "$WORK/now.png")")" = 0 ] || fail "the console key typed: $(typed_text "$WORK/now.png")"

# No accent is left pending: "ŝpawn" would be answered in red.
type_line "spawn cube 2"
spawned() { reads_as "$(newest_line "$WORK/now.png")" 2 100; }
submit spawned || fail "'spawn cube 2' after the console key was not answered in green: $(newest_line "$WORK/now.png")"

# The echo and the answer of the newest command: two lines, no blinking cursor.
answer_lines() { convert "$1" -crop 1250x40+16+355 +repage "$2"; }
red_answer() { reads_as "$(newest_line "$WORK/now.png")" 3 50; }
white_answer() { reads_as "$(newest_line "$WORK/now.png")" 1 100; }
# spare_key KEYSYM: gives KEYSYM to a key the layout leaves empty, until the next setxkbmap. Left to
# itself, xdotool maps such a key only for the moment of its press: a busy game that fetches the
# changed keymap after that moment finds the key empty again and types nothing. The key's code is
# left in SPARE_KEY.
SPARE_KEY=
spare_key() {
    SPARE_KEY=$(xmodmap -pke | awk '$1 == "keycode" && NF == 3 && $2 > 8 && !code { code = $2 } END { print code }')
    [ -n "$SPARE_KEY" ] || fail "no empty key for $1"
    xmodmap -e "keycode $SPARE_KEY = $1"
}
# reference NAME TEXT [KEYSYM]: types TEXT on the US layout, KEYSYM on a key of its own, and keeps the
# lines it gives.
reference() {
    setxkbmap us
    [ -z "${3:-}" ] || spare_key "$3"
    type_line "$2"
    submit red_answer || fail "no answer to '$2' on the US layout"
    answer_lines "$WORK/now.png" "$WORK/$1.png"
    # "help" answers in white: the next red answer is a new one.
    type_line "help"
    submit white_answer || fail "no answer to 'help' after '$2' on the US layout: $(newest_line "$WORK/now.png")"
    setxkbmap de
}
matches() {
    answer_lines "$WORK/now.png" "$WORK/got.png"
    [ "$(compare -metric AE -fuzz 30% "$WORK/got.png" "$WORK/$1.png" null: 2>&1)" = 0 ]
}

reference at "x@y"
xdotool key x
xdotool keydown ISO_Level3_Shift
xdotool key q
xdotool keyup ISO_Level3_Shift
xdotool key y
xdotool key Return
wait_screen 30 matches at || fail "x, AltGr+q, y did not type 'x@y'"
type_line "help"
submit white_answer || fail "no answer to 'help': $(newest_line "$WORK/now.png")"

# "ê" has no key on the US layout: it is typed on an empty key given to it, as on the German layout
# the dead circumflex is (on its own key, left of 1, it would close the console).
reference circumflex "ê." ecircumflex
spare_key dead_circumflex
xdotool key "$SPARE_KEY"
xdotool key e
xdotool key period
xdotool key Return
wait_screen 30 matches circumflex || fail "dead circumflex then e did not type 'ê'"

setxkbmap us
type_line "quit"
xdotool key Return
wait_exit 60
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE"
echo "desktop_keyboard_layouts: ok"
