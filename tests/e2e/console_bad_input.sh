#!/usr/bin/env bash
# Bad input in the developer console: control characters (and Esc, which must not quit while the
# console is open) are dropped; letters of other layouts, Latin-1 and beyond, are typed; "spawn cube 2147483647" is refused with a clear line and the game stays
# responsive; a line of 10,000 characters is typed, submitted and answered, and the game goes on.
source "$(dirname "$0")/helpers/lib.sh" "$@"
source "$(dirname "$0")/helpers/console_lib.sh"

# answer_is COLOUR: the newest line is mostly in that colour (white 1, green 2, red 3), with its
# echo in grey above it and the input line empty.
answer_is() {
    local newest
    newest=$(newest_line "$WORK/now.png")
    reads_as "$newest" "$1" 40 && [ "$(field "$1" "$newest")" -gt $(($(field 6 "$newest") / 3)) ] &&
        [ "$(field 4 "$(second_line "$WORK/now.png")")" -gt 20 ] && [ "$(field 6 "$(typed_text "$WORK/now.png")")" = 0 ]
}
# Characters of other keyboard layouts are typed on their own keys; the layout is put back on exit.
layout=$(setxkbmap -query | awk '/^layout:/ { print $2 }')
trap 'setxkbmap "${layout:-us}" 2>/dev/null || true; cleanup' EXIT
# The game reads the key with the layout its X connection knows when it takes the event: the layout
# stays until the command is answered, or a slow frame would read the key in the restored layout.
other_layout=
key_in_layout() {
    setxkbmap "$1"
    other_layout=$1
    xdotool key "$2"
}
restore_layout() {
    if [ -n "$other_layout" ]; then
        setxkbmap "${layout:-us}"
        other_layout=
    fi
}
# Each answer must differ from the screen before it, so that an old answer is not taken for it
# (the fuzz ignores the scene moving behind the translucent panel).
run_command() {
    local keys=$1 colour=$2 what=$3
    echo "$(date +%T) $what" >&2
    shot "$WORK/prev.png"
    changed_and() {
        convert "$WORK/now.png" -crop 1250x40+16+355 +repage "$WORK/a.png"
        convert "$WORK/prev.png" -crop 1250x40+16+355 +repage "$WORK/b.png"
        [ "$(compare -metric AE -fuzz 15% "$WORK/a.png" "$WORK/b.png" null: 2>&1)" != 0 ] && answer_is "$colour"
    }
    eval "$keys"
    submit changed_and || fail "$what: newest $(newest_line "$WORK/now.png"), echo $(second_line "$WORK/now.png")"
    restore_layout
}

start_console_game 280
open_console

# Control characters and Esc: "help" alone reaches the interpreter, answered in white.
run_command 'xdotool key ctrl+a ctrl+b Tab Escape ctrl+h ctrl+z; type_line help' 1 "control characters"
kill -0 "$GAME_PID" || fail "Esc with the console open ended the game"

# Characters from other keyboard layouts, typed on their own keys: é (0xE9, French layout) and ж
# (0x436, Russian layout) are typed, so "loadé" and "helpж" are unknown and answered in red, where
# "load" alone would be answered in white. The layout is put back on exit.
run_command 'type_line load; key_in_layout fr eacute' 3 "8-bit character"
run_command 'type_line help; key_in_layout ru Cyrillic_zhe' 3 "character above 255"

# A quantity that would freeze the game: refused in red at once, and the game still answers.
run_command 'type_line "spawn cube 2147483647"' 3 "huge quantity"
run_command 'type_line "spawn cube 3"' 2 "spawn after the refused one"
# The largest quantity allowed.
run_command 'type_line "spawn cube 100"' 2 "spawn of 100"

# 10,000 characters: the input line fills to the right edge; Enter echoes and answers them in red.
long=$(printf 'abcdefghij%.0s' $(seq 1000))
xdotool type --delay 0 -- "$long"
full_line() { [ "$(field 6 "$(ink "$WORK/now.png" 1240 398 1270 418)")" -gt 10 ]; }
wait_screen 120 full_line || fail "the long line was not shown"
# Enter queues behind the last typed character, so the answer is to the whole line however far the
# game still is behind with the typing.
run_command ':' 3 "10,000 characters"
[ "$(field 3 "$(ink "$WORK/now.png" 1200 375 1270 394)")" -gt 10 ] || fail "the long answer does not reach the right edge"
run_command 'type_line help' 1 "help after the long line"

type_line "quit"
xdotool key Return
wait_exit 60
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE"
closing_lines_ok
echo "console_bad_input: ok"
