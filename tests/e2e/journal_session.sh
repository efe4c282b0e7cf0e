#!/usr/bin/env bash
# A session of more than 20 s recorded with --record, with every kind of input the journal records
# (walking, jumps onto the moving platforms, mouse looks, the wheel, zoom on the right button, the
# middle button's recentring, a pad through SDL's virtual joystick, text typed into the console spawning
# cubes, F6/F7/F8, pause, reset, F12 snapshots), then replayed in other folders at the recorded pace and
# with --fast: each replay prints the recording's "journal:" line and writes the same snapshots, pixel for
# pixel, under the same names. No hash is kept in the tree: the recording itself is the reference.
source "$(dirname "$0")/helpers/lib.sh" "$@"

prepare_game "$(printf '%s\n' '[display]' 'WindowWidth=640' 'WindowHeight=360' 'ResolutionX=640' \
    'ResolutionY=360' '[game]' 'Debug=1')"
GAME_ARGS=(--record "$WORK/session.journal")
# The pad (platform/linux/xinput/test_pad.h): lines appended to pad.txt move it. Only the recorded run
# has it: a replay takes the pad's states from the journal.
: >"$WORK/pad.txt"
export KORVEL_TEST_PAD=$WORK/pad.txt
start_and_wait_window 120
unset KORVEL_TEST_PAD
wait_drawn
begun=$SECONDS

# A key held for a moment: long enough for a frame to see it on a busy machine.
press() { xdotool keydown "$1"; HELD_KEY=$1; sleep "${2:-0.3}"; xdotool keyup "$1"; HELD_KEY=; sleep 0.2; }
snapshots() { { find "$WORK/Screenshots" -name '*.png' 2>/dev/null || true; } | wc -l; }
snapshot() {
    local before
    before=$(snapshots)
    press F12
    more() { [ "$(snapshots)" -gt "$before" ]; }
    wait_until 60 more || fail "F12 wrote no snapshot"
}

# Walking forward towards the spinning platform, looking around, jumping onto it and on.
xdotool keydown w; HELD_KEY=w
for turn in 30 -60 30; do
    xdotool mousemove_relative -- "$turn" 0
    sleep 0.5
    press space 0.25
    sleep 0.5
done
xdotool keyup w; HELD_KEY=
press F6
snapshot
# Sideways towards the sliding platform, sprinting, with a jump.
xdotool keydown d keydown Shift_L; HELD_KEY=d
sleep 1
press space 0.25
sleep 1
xdotool keyup Shift_L keyup d; HELD_KEY=

# The console: two spawns, a snapshot with its answers, closed again.
press grave
xdotool type --delay 60 'spawn cube 5'
press Return 0.1
xdotool type --delay 60 'spawn cube 3 0 5 0'
press Return 0.1
sleep 1
snapshot
press grave

# The other overlays over the new cubes, a walk back.
press F7
press F8
xdotool keydown s; HELD_KEY=s
xdotool mousemove_relative -- 0 40
sleep 1.5
xdotool keyup s; HELD_KEY=
snapshot

# The mouse's other inputs: five wheel notches narrow the view, the right button held turns mouse
# motion into zoom, the middle button held puts the camera back behind the player.
xdotool click --repeat 5 --delay 80 4
sleep 0.3
xdotool mousedown 3
sleep 0.3
xdotool mousemove_relative -- 0 60
sleep 0.5
xdotool mouseup 3
snapshot
xdotool mousedown 2
sleep 0.5
xdotool mouseup 2

# The pad: forward on the left stick with a jump (A), a turn on the right stick, zoom on the right stick
# with the left trigger held, recentred with the right stick's button.
pad() { printf '%s %s\n' "$1" "$2" >>"$WORK/pad.txt"; sleep "${3:-0}"; }
pad lefty -24000 0.5
pad a 1 0.3
pad a 0 0.5
pad lefty 0
pad rightx 20000 0.5
pad rightx 0
pad triggerleft 32767 0.2
pad righty 16000 0.5
pad righty 0
pad triggerleft -32768 0.2
snapshot
pad rightstick 1 0.5
pad rightstick 0 0.3

# Paused, then on again; then every object back where it started.
press p
sleep 1.5
snapshot
press p
sleep 1
press r
xdotool keydown w; HELD_KEY=w
sleep 1
press space 0.25
sleep 1
xdotool keyup w; HELD_KEY=
press F8
snapshot
# Two notches the other way: the world ends with a view of its own (the recentring reset the last).
xdotool click --repeat 2 --delay 80 5

# At least 20 s of play.
played() { [ $((SECONDS - begun)) -ge 22 ]; }
wait_until 60 played
closes_cleanly "$WINDOW" 60 "the recorded game"

# Every kind of input is in the journal.
python3 "$KORVEL_SRC/tests/e2e/helpers/journal_tool.py" inputs "$WORK/session.journal" >"$WORK/inputs.txt"
echo "inputs recorded: $(tr '\n' ' ' <"$WORK/inputs.txt")"
for kind in wheel right_button middle_button characters pad_moves; do
    [ "$(awk -v k="$kind" '$1 == k { print $2 }' "$WORK/inputs.txt")" -gt 0 ] || fail "the journal holds no $kind"
done

recorded=$(journal_line "$WORK/stdout.txt")
[ -n "$recorded" ] || fail "the recorded run printed no journal line: $(tail -n 3 "$WORK/stdout.txt")"
frames=$(echo "$recorded" | awk '{print $2}')
[ "$frames" -gt 100 ] || fail "only $frames frames recorded"
[ "$(snapshots)" = 7 ] || fail "$(snapshots) snapshots recorded, 7 expected"
echo "recorded: $recorded ($(stat -c %s "$WORK/session.journal") bytes)"

same_snapshots() {
    local folder=$1 file differ
    [ "$(find "$folder/Screenshots" -name '*.png' | wc -l)" = 7 ] || fail "$2: $(find "$folder/Screenshots" -name '*.png' | wc -l) snapshots"
    for file in "$WORK"/Screenshots/*.png; do
        differ=$(compare -metric AE "$file" "$folder/Screenshots/$(basename "$file")" null: 2>&1) || true
        [ "$differ" = 0 ] || fail "$2: snapshot $(basename "$file") differs in ${differ} pixels"
    done
}

for mode in fast paced; do
    folder="$WORK/replay-$mode"
    words=()
    [ "$mode" = fast ] && words=(--fast)
    start=$SECONDS
    replay_in "$folder" "$WORK/session.journal" "${words[@]}"
    [ "$EXIT_CODE" = 0 ] || fail "$mode replay: exit code $EXIT_CODE: $(cat "$folder/stderr.txt")"
    replayed=$(journal_line "$folder/stdout.txt")
    [ "$replayed" = "$recorded" ] || fail "$mode replay printed '$replayed', the recording '$recorded'"
    same_snapshots "$folder" "$mode replay"
    grep -q "Snapshot saved to Screenshots/" "$folder/log.txt" || fail "$mode replay: no snapshot in its log"
    echo "$mode replay: same line and snapshots in $((SECONDS - start)) s"
done
# The journal edited into another run (every wheel notch turned the other way, the checksums made good):
# its replay reaches another world and says so.
python3 "$KORVEL_SRC/tests/e2e/helpers/journal_tool.py" flip-wheel "$WORK/session.journal" "$WORK/flipped.journal"
replay_in "$WORK/replay-flipped" "$WORK/flipped.journal" --fast
[ "$EXIT_CODE" = 3 ] || fail "the edited journal's replay: exit code $EXIT_CODE, 3 expected"
grep -q "was replayed to a different world" "$WORK/replay-flipped/stderr.txt" ||
    fail "the edited journal's replay: $(cat "$WORK/replay-flipped/stderr.txt")"
echo "edited journal: $(cat "$WORK/replay-flipped/stderr.txt")"
# KORVEL_E2E_KEEP keeps the journal and the snapshots, e.g. for bench_replay.
if [ -n "${KORVEL_E2E_KEEP:-}" ]; then
    mkdir -p "$KORVEL_E2E_KEEP" && cp -r "$WORK/session.journal" "$WORK/Screenshots" "$KORVEL_E2E_KEEP/"
fi
echo "journal_session: ok"
