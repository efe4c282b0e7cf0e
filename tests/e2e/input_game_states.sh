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

running() { kill -0 "$GAME_PID" 2>/dev/null; }
game_ended() { ! running; }

# still_playing WHAT: frames drawn after the keys sent so far have been read, and the game still runs;
# a game that ended on them has lost its window by then.
still_playing() { frames_drawn "$WINDOW" && running || fail "$1"; }

# A press that lasts a few frames: a press and release within one frame reads as Released, never
# Pressed, and the game states act on fresh presses only. Where the press has something to show,
# the key is held until it shows (hold_key_until); tap is for the presses that must change nothing,
# and waits for frames after the release, which would have acted on it.
tap() {
    HELD_KEY=$1
    xdotool keydown "$1"
    still_playing "$1 held ended the game"
    xdotool keyup "$1"
    HELD_KEY=
    still_playing "$1 ended the game"
}

start() {
    prepare_game "$(config "$1")"
    rm -f "$WORK/log.txt"
    start_and_wait_window 120
    grep -q "Initializing RID objects\.\.\. done!" "$WORK/log.txt" || fail "the input stage did not log its line"
    wait_drawn
}

# quit_with KEY: holds KEY until the game has ended.
quit_with() { hold_key_until "$1" 60 game_ended || fail "$1 did not end the game"; wait_exit 60; }

# The console's panel covers the top of the 640 x 360 view with its dark fill: nothing there is
# brighter than the fill over white. Closed, the sky and the objects show.
bright_top() { convert "$1" -crop 600x20+20+5 +repage -depth 8 txt:- | awk -F'[(),:]' 'NR > 1 && $6 > 70 { n++ } END { print n + 0 }'; }
console_shown() { screenshot "$WORK/console.png"; [ "$(bright_top "$WORK/console.png")" -lt 100 ]; }
console_hidden() { screenshot "$WORK/console.png"; [ "$(bright_top "$WORK/console.png")" -gt 5000 ]; }

brightness() { convert "$1" -crop 640x360+0+0 +repage -colorspace Gray -format "%[fx:mean]" info:; }

# 1. Outside debug mode: the first Esc asks (the screen darkens), the second quits.
start 0
screenshot "$WORK/playing.png"
before=$(brightness "$WORK/playing.png")
darkened() { after=$(brightness "$WORK/prompt.png"); awk -v b="$before" -v a="$after" 'BEGIN { exit !(b > 0.01 && a < b * 0.9) }'; }
hold_key_until Escape 60 screen_shows "$WORK/prompt.png" darkened ||
    fail "the quit prompt did not darken the screen ($before -> $after)"
still_playing "the first Esc outside debug mode ended the game"
quit_with Escape
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE after the second Esc"
closing_lines_ok

# 2. A held Esc auto-repeats but is one press: the game stays at the prompt until Esc is pressed again.
start 0
screenshot "$WORK/playing.png"
before=$(brightness "$WORK/playing.png")
HELD_KEY=Escape
xdotool keydown Escape
wait_screen_condition 60 "$WORK/prompt.png" darkened || fail "a held Esc did not bring the quit prompt"
# Past the X server's auto-repeat delay (660 ms): repeated key-downs arrive while it is held.
sleep 2
xdotool keyup Escape
HELD_KEY=
still_playing "a held Esc counted as more than one press"
quit_with Escape
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE after Esc at the prompt"
closing_lines_ok

# 3. Debug mode: Esc quits at once.
start 1
quit_with Escape
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE after Esc in debug mode"
closing_lines_ok

# 4. Debug mode with the console open: Esc does nothing there; typed "quit" ends the game.
start 1
hold_key_until grave 60 console_shown || fail "the console key did not open the console"
tap Escape
# Typed quickly (each key down and up at once): text entry works on key-downs, not on states.
xdotool type --delay 30 "qiut"
xdotool key BackSpace BackSpace BackSpace
xdotool type --delay 30 "uit"
still_playing "typing in the console ended the game early"
xdotool key Return
wait_exit 60
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE after the quit command"
closing_lines_ok

# 5. The console closed again: Esc quits (debug mode).
start 1
hold_key_until grave 60 console_shown || fail "the console key did not open the console"
hold_key_until grave 60 console_hidden || fail "the console key did not close the console"
quit_with Escape
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE after Esc with the console closed again"
closing_lines_ok

# 6. A burst of 10,000 input events (9,000 mouse motions, 1,000 wheel notches), then Esc still
# quits promptly.
start 1
args=()
for ((i = 0; i < 9000; i++)); do args+=(mousemove_relative -- 3 -2); done
xdotool "${args[@]}"
xdotool click --repeat 1000 --delay 1 4
still_playing "the game died during the burst"
start_ms=$(date +%s%3N)
quit_with Escape
elapsed=$(( $(date +%s%3N) - start_ms ))
echo "input_game_states: Esc after the burst ended the game in ${elapsed} ms"
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE after Esc after the burst"
closing_lines_ok
grep -qi "error" "$WORK/stderr.txt" && fail "stderr: $(cat "$WORK/stderr.txt")"

echo "input_game_states: ok"
