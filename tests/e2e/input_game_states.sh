#!/usr/bin/env bash
# Real key presses through X (xdotool/XTEST): Esc outside debug mode asks first (the screen darkens)
# and a second Esc quits with the normal closing lines; a held Esc is one press however long it
# auto-repeats; Esc in debug mode quits at once; the console key opens the console, which takes
# Esc and typed text ("quit" ends the game); a burst of 10,000 mouse motions leaves the game
# responsive.
source "$(dirname "$0")/helpers/lib.sh" "$@"

config() {
    printf '[display]\nWindowWidth=640\nWindowHeight=360\nWindowX=0\nWindowY=0\nResolutionX=640\nResolutionY=360\n[game]\nDebug=%s\n' "$1"
}

# A press that lasts a few frames: a press and release within one frame reads as Released, never
# Pressed, and the game states act on fresh presses only.
tap() {
    xdotool keydown "$1"
    sleep 0.15
    xdotool keyup "$1"
    sleep 0.15
}

running() { kill -0 "$GAME_PID" 2>/dev/null; }

start() {
    prepare_game "$(config "$1")"
    rm -f "$WORK/log.txt"
    start_game 120
    local window
    window=$(wait_window) || fail "no window titled Korvel"
    [ -n "$window" ] || fail "no window titled Korvel"
    wait_log "Entering main loop..."
    grep -q "Initializing RID objects\.\.\. done!" "$WORK/log.txt" || fail "the input stage did not log its line"
    sleep 0.5
}

closing_lines_ok() {
    local stamp='\[[0-2][0-9]:[0-5][0-9]:[0-5][0-9]\] '
    tail -n 3 "$WORK/log.txt" | sed -E "s/^$stamp//" > "$WORK/tail.txt"
    printf '%s\n' "Releasing files... done!" "----> END OF DEBUG CONSOLE <----" > "$WORK/expected.txt"
    grep -q -E "^${stamp}Main loop terminated!$" "$WORK/log.txt" || fail "no 'Main loop terminated!'"
    diff <(tail -n 2 "$WORK/tail.txt") "$WORK/expected.txt" >/dev/null || fail "closing lines: $(cat "$WORK/tail.txt")"
}

brightness() { convert "$1" -crop 640x360+0+0 +repage -colorspace Gray -format "%[fx:mean]" info:; }

# 1. Outside debug mode: the first Esc asks, the second quits.
start 0
screenshot "$WORK/playing.png"
tap Escape
sleep 1
running || fail "the first Esc outside debug mode ended the game"
if grep -q "Loading shaders" "$WORK/log.txt"; then
    screenshot "$WORK/prompt.png"
    before=$(brightness "$WORK/playing.png")
    after=$(brightness "$WORK/prompt.png")
    awk -v b="$before" -v a="$after" 'BEGIN { exit !(b > 0.01 && a < b * 0.9) }' ||
        fail "the quit prompt did not darken the screen ($before -> $after)"
else
    echo "input_game_states: no graphics yet, darkening not checked"
fi
tap Escape
wait_exit 10
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE after the second Esc"
closing_lines_ok

# 2. A held Esc auto-repeats but is one press: the game stays at the prompt until Esc is pressed again.
start 0
xdotool keydown Escape
sleep 2
xdotool keyup Escape
sleep 0.5
running || fail "a held Esc counted as more than one press"
tap Escape
wait_exit 10
closing_lines_ok

# 3. Debug mode: Esc quits at once.
start 1
tap Escape
wait_exit 5
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE after Esc in debug mode"
closing_lines_ok

# 4. Debug mode with the console open: Esc does nothing there; typed "quit" ends the game.
start 1
tap grave
tap Escape
sleep 0.5
running || fail "Esc with the console open ended the game"
# Typed quickly (each key down and up at once): text entry works on key-downs, not on states.
xdotool type --delay 30 "qiut"
xdotool key BackSpace BackSpace BackSpace
xdotool type --delay 30 "uit"
sleep 0.3
running || fail "typing in the console ended the game early"
xdotool key Return
wait_exit 10
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE after the quit command"
closing_lines_ok

# 5. The console closed again: Esc quits (debug mode).
start 1
tap grave
tap grave
tap Escape
wait_exit 5
closing_lines_ok

# 6. A burst of 10,000 input events (9,000 mouse motions, 1,000 wheel notches), then Esc still
# quits promptly.
start 1
args=()
for ((i = 0; i < 9000; i++)); do args+=(mousemove_relative -- 3 -2); done
xdotool "${args[@]}"
xdotool click --repeat 1000 --delay 1 4
running || fail "the game died during the burst"
start_ms=$(date +%s%3N)
tap Escape
wait_exit 10
elapsed=$(( $(date +%s%3N) - start_ms ))
echo "input_game_states: Esc after the burst ended the game in ${elapsed} ms"
closing_lines_ok
grep -qi "error" "$WORK/stderr.txt" && fail "stderr: $(cat "$WORK/stderr.txt")"

echo "input_game_states: ok"
