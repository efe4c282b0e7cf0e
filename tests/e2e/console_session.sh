#!/usr/bin/env bash
# The developer console in debug mode: the backtick key slides it down over the scene; "spawn cube 3"
# and Enter echo the line in grey and answer in light green; Up recalls the line exactly; the
# console key closes it without typing, and the half-typed line is gone when it opens again; "quit"
# ends the program with the normal shutdown lines. Console answers never reach log.txt.
# The run is recorded: its replay types the same lines and quits at the same frame, to the same world.
# With KORVEL_CONSOLE_SCREENSHOT set, the screenshot of the answered command is kept there.
source "$(dirname "$0")/helpers/lib.sh" "$@"
source "$(dirname "$0")/helpers/console_lib.sh"

GAME_ARGS=(--record "$WORK/console.journal")
start_console_game
shot "$WORK/before.png"
is_fill "$WORK/before.png" 1000 200 && fail "a panel before the console key"

open_console
# The panels: log panel down to 400 with its border, input box 396 to 421, 10 px side margins.
cp "$WORK/now.png" "$WORK/open.png"
# unshaded X Y WHAT: the open console leaves this pixel of the scene alone, neither its border nor the
# panels' dimming shows there. Moving platforms pass both pixels checked, so they are not compared with
# the screenshot from before the console opened.
unshaded() {
    border "$WORK/open.png" "$1" "$2" && fail "$3: the border"
    is_fill "$WORK/open.png" "$1" "$2" && fail "$3 covered: $(pixel "$WORK/open.png" "$1" "$2")"
    return 0
}
unshaded 8 200 "left margin"
border "$WORK/open.png" 10 200 || fail "left border: $(pixel "$WORK/open.png" 10 200)"
border "$WORK/open.png" 1000 396 || fail "input box top: $(pixel "$WORK/open.png" 1000 396)"
unshaded 1000 423 "below the input box"
# The log's lines are shown: the newest (the model's load, level 5) in grey, nothing typed yet.
lines=$(newest_line "$WORK/open.png")
[ "$(field 4 "$lines")" -gt 50 ] || fail "newest line not grey: $lines"
[ "$(field 6 "$(typed_text "$WORK/open.png")")" = 0 ] || fail "the console key typed: $(typed_text "$WORK/open.png")"


# Typing: the characters appear on the input line, 7 px apart: "spawn cube 3" reaches x 28 + 11 * 7.
type_line "spawn cube 3"
typed_reaches() { [ "$(field 6 "$(ink "$WORK/now.png" 100 398 112 418)")" -gt 3 ]; }
wait_screen 30 typed_reaches || fail "typed text not shown"
cp "$WORK/now.png" "$WORK/typed.png"
[ "$(field 2 "$(newest_line "$WORK/typed.png")")" = 0 ] || fail "green before Enter"

# Enter: the echo in grey above the answer in light green; the input line empties.
answered() {
    local newest second
    newest=$(newest_line "$WORK/now.png")
    second=$(second_line "$WORK/now.png")
    reads_as "$newest" 2 100 && [ "$(field 4 "$second")" -gt 30 ] &&
        [ "$(field 6 "$(typed_text "$WORK/now.png")")" = 0 ]
}
submit answered || fail "no green answer: newest $(newest_line "$WORK/now.png"), echo $(second_line "$WORK/now.png")"
# "Spawned 3 'cube' at coordinates 1.000000 0.300000 -1.000000": 61 characters from x 20.
[ "$(field 2 "$(ink "$WORK/now.png" 400 375 460 394)")" -gt 10 ] || fail "answer shorter than expected"
[ "$(field 6 "$(ink "$WORK/now.png" 480 375 1270 394)")" = 0 ] || fail "answer longer than expected"
cp "$WORK/now.png" "$WORK/answered.png"
if [ -n "${KORVEL_CONSOLE_SCREENSHOT:-}" ]; then cp "$WORK/answered.png" "$KORVEL_CONSOLE_SCREENSHOT"; fi

# Up recalls the line: the input line looks as it did before Enter (the blinking cursor aside).
# The box dims whatever the scene shows behind it, a platform moving past included: 30 % covers
# that, not a missing or different letter.
xdotool key Up
same_input() {
    convert "$WORK/now.png" -crop 76x20+28+398 +repage "$WORK/a.png"
    convert "$WORK/typed.png" -crop 76x20+28+398 +repage "$WORK/b.png"
    [ "$(compare -metric AE -fuzz 30% "$WORK/a.png" "$WORK/b.png" null: 2>&1)" = 0 ]
}
wait_screen 20 same_input || fail "Up did not recall 'spawn cube 3'"

# The console key closes the console; it types nothing, and the recalled line is dropped.
console_key console_closed || fail "the console did not close"
open_console
[ "$(field 6 "$(typed_text "$WORK/now.png")")" = 0 ] || fail "input line not empty after reopening"
# Nothing was submitted meanwhile: the same two newest lines.
convert "$WORK/now.png" -crop 1250x40+16+355 +repage "$WORK/a.png"
convert "$WORK/answered.png" -crop 1250x40+16+355 +repage "$WORK/b.png"
[ "$(compare -metric AE -fuzz 30% "$WORK/a.png" "$WORK/b.png" null: 2>&1)" = 0 ] || fail "the buffer changed while closed"

# quit: the normal end.
type_line "quit"
xdotool key Return
wait_exit 60
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE"
closing_lines_ok "quit"
grep -q -e "Spawned" -e "spawn cube" -e ">> " "$WORK/log.txt" && fail "console text in log.txt"
grep -q -e "Spawned" -e ">> " "$WORK/stdout.txt" && fail "console text on the terminal"
replays_alike "$WORK/console.journal"
echo "console_session: ok"
