#!/usr/bin/env bash
# A session of more than 20 s recorded with --record (walking, jumps onto the moving platforms, the console
# spawning cubes, F6/F7/F8, pause, reset, F12 snapshots), then replayed in other folders at the recorded
# pace and with --fast: each replay prints the recording's "journal:" line and writes the same snapshots,
# byte for byte, under the same names. No hash is kept in the tree: the recording itself is the reference.
source "$(dirname "$0")/helpers/lib.sh" "$@"

prepare_game "$(printf '%s\n' '[display]' 'WindowWidth=640' 'WindowHeight=360' 'ResolutionX=640' \
    'ResolutionY=360' '[game]' 'Debug=1')"
GAME_ARGS=(--record "$WORK/session.journal")
start_and_wait_window 120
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

# At least 20 s of play.
played() { [ $((SECONDS - begun)) -ge 22 ]; }
wait_until 60 played
closes_cleanly "$WINDOW" 60 "the recorded game"

recorded=$(journal_line "$WORK/stdout.txt")
[ -n "$recorded" ] || fail "the recorded run printed no journal line: $(tail -n 3 "$WORK/stdout.txt")"
frames=$(echo "$recorded" | awk '{print $2}')
[ "$frames" -gt 100 ] || fail "only $frames frames recorded"
[ "$(snapshots)" = 5 ] || fail "$(snapshots) snapshots recorded, 5 expected"
echo "recorded: $recorded ($(stat -c %s "$WORK/session.journal") bytes)"

same_snapshots() {
    local folder=$1 file
    [ "$(find "$folder/Screenshots" -name '*.png' | wc -l)" = 5 ] || fail "$2: $(find "$folder/Screenshots" -name '*.png' | wc -l) snapshots"
    for file in "$WORK"/Screenshots/*.png; do
        cmp -s "$file" "$folder/Screenshots/$(basename "$file")" || fail "$2: snapshot $(basename "$file") differs"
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
# KORVEL_E2E_KEEP keeps the journal and the snapshots, e.g. for bench_replay.
if [ -n "${KORVEL_E2E_KEEP:-}" ]; then
    mkdir -p "$KORVEL_E2E_KEEP" && cp -r "$WORK/session.journal" "$WORK/Screenshots" "$KORVEL_E2E_KEEP/"
fi
echo "journal_session: ok"
