#!/usr/bin/env bash
# Journals recorded at 30 frames per second (frames of about 33 ms) and at 1,000 (frames of 0 or 1 ms on
# the millisecond frame clock) both replay to the recording's world. KORVEL_FRAME_PACE caps the rate of
# the recorded game; the replays run with --fast, and the 30 fps one at its recorded pace too. Closing
# a replay's window ends it.
source "$(dirname "$0")/helpers/lib.sh" "$@"

now() { date +%s.%N; }

record_at() {
    local fps=$1 size=$2 debug=$3
    prepare_game "$(printf '%s\n' '[display]' "WindowWidth=$size" "WindowHeight=$size" "ResolutionX=$size" \
        "ResolutionY=$size" '[game]' "Debug=$debug")"
    GAME_ARGS=(--record "$WORK/$fps.journal")
    KORVEL_FRAME_PACE=$fps start_and_wait_window 120
    local begun
    begun=$(now)
    xdotool keydown w; HELD_KEY=w
    xdotool mousemove_relative -- 25 0
    sleep 1
    xdotool keydown space; sleep 0.3; xdotool keyup space
    sleep 1
    xdotool keyup w; HELD_KEY=
    xdotool keydown p; sleep 0.3; xdotool keyup p
    sleep 1
    xdotool keydown p; sleep 0.3; xdotool keyup p
    xdotool keydown a; HELD_KEY=a; sleep 1; xdotool keyup a; HELD_KEY=
    local ended
    ended=$(now)
    closes_cleanly "$WINDOW" 60 "the game recorded at $fps fps"
    RECORDED=$(journal_line "$WORK/stdout.txt")
    [ -n "$RECORDED" ] || fail "$fps fps: the recorded run printed no journal line"
    local frames
    frames=$(echo "$RECORDED" | awk '{print $2}')
    RATE=$(echo "$frames $begun $ended" | awk '{printf "%d", $1 / ($3 - $2)}')
    PLAYED=$(echo "$begun $ended" | awk '{printf "%d", $2 - $1}')
    echo "$fps fps: $RECORDED, about $RATE frames per second"
    mv "$WORK/stdout.txt" "$WORK/$fps-stdout.txt"
}

replays_to_recording() {
    local fps=$1 mode=$2 words=() start
    [ "$mode" = fast ] && words=(--fast)
    start=$(now)
    replay_in "$WORK/replay-$fps-$mode" "$WORK/$fps.journal" "${words[@]}"
    local took
    took=$(echo "$start $(now)" | awk '{printf "%d", $2 - $1}')
    # At the recorded pace a replay takes at least the time that was played (its start-up aside).
    if [ "$mode" = paced ] && [ "$took" -lt "$PLAYED" ]; then
        fail "$fps fps: the paced replay took $took s, the recording played $PLAYED s"
    fi
    [ "$EXIT_CODE" = 0 ] || fail "$fps fps, $mode replay: exit code $EXIT_CODE: $(cat "$WORK/replay-$fps-$mode/stderr.txt")"
    local replayed
    replayed=$(journal_line "$WORK/replay-$fps-$mode/stdout.txt")
    [ "$replayed" = "$RECORDED" ] || fail "$fps fps, $mode replay printed '$replayed', the recording '$RECORDED'"
    echo "$fps fps, $mode replay: the same line in $took s"
}

record_at 30 320 0
# The cap holds the rate at 30 at most.
[ "$RATE" -le 32 ] || fail "recorded at $RATE frames per second with a cap of 30"
[ "$RATE" -ge 5 ] || fail "recorded at only $RATE frames per second"
replays_to_recording 30 fast
replays_to_recording 30 paced

# Closing a replay's window ends it after the frames played so far: it says where and why, its line
# says the world was not checked, and its exit status is the stopped replay's 5, not a success.
frames30=$(echo "$RECORDED" | awk '{print $2}')
GAME_ARGS=(--replay "$WORK/30.journal")
rm -f "$WORK/log.txt"
start_and_wait_window 120
close_window "$WINDOW"
wait_exit 60
[ "$EXIT_CODE" = 5 ] || fail "the replay whose window was closed: exit code $EXIT_CODE"
grep -q "replay stopped after [0-9]* of $frames30 frames: the window was closed" "$WORK/stderr.txt" ||
    fail "the closed replay said: $(cat "$WORK/stderr.txt")"
grep -q "^journal: [0-9]* frames, world [0-9a-f]\{16\}, stopped before the recording's end (the window was closed), not checked$" \
    "$WORK/stdout.txt" || fail "the closed replay's line: $(cat "$WORK/stdout.txt")"
echo "30 fps replay closed: $(grep 'replay stopped' "$WORK/stderr.txt")"

record_at 1000 64 0
# A busy machine may not reach 1,000; far beyond 30 is what this case is about.
[ "$RATE" -ge 150 ] || fail "recorded at only $RATE frames per second"
replays_to_recording 1000 fast
echo "journal_rates: ok"
