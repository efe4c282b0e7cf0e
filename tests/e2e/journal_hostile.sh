#!/usr/bin/env bash
# Journals that are no sound journals, given to the real game: each is refused at once with a message on
# standard error naming the file and what is wrong, exit code 2, and no window. A FIFO does not block.
# Then runs that end before they are checked (a cut journal, a forged quit, a signal, a full disk): each
# says where it stopped and why, its journal line says what was not checked, and its exit status is its own.
source "$(dirname "$0")/helpers/lib.sh" "$@"

prepare_game
cd "$WORK"
header() { printf 'KORVJRNL\001\000\000\000\000\000\000\000'; }
: > empty.journal
mkdir folder.journal
mkfifo fifo.journal
cp "$KORVEL_SRC/Models/chara.fbx" foreign.journal
{ printf 'KORVJRNL\007\000\000\000\000\000\000\000'; } > version.journal
header > header.journal
# A start-up section of no records (its checksum: FNV-1a of nothing, low 32 bits), then a frame that claims 10^12 events in 2 bytes
# (10^12 as a varint: 80 a0 94 a5 8d 1d).
{ header; printf 'S\000\000\045\043\042\204'; printf 'F\002\200\240\224\245\215\035\000\000\000\000NN'; } > claims.journal

refused() {
    local file=$1 says=$2 code=0 start=$SECONDS
    timeout -s KILL 60 "$KORVEL_BIN" --replay "$file" >out.txt 2>err.txt || code=$?
    [ "$code" = 2 ] || fail "$file: exit code $code (stderr: $(cat err.txt))"
    grep -q "journal '$file' $says" err.txt || fail "$file: stderr '$(cat err.txt)', expected '$says'"
    [ $((SECONDS - start)) -lt 30 ] || fail "$file: took $((SECONDS - start)) s"
    [ ! -s log.txt ] || [ "$(grep -c 'Creating main window' log.txt)" = 0 ] || fail "$file: the game started"
    echo "$file: $(cat err.txt)"
}
rm -f log.txt
refused empty.journal "is empty"
refused folder.journal "is a directory"
refused fifo.journal "is not a regular file"
refused foreign.journal "is not a Korvel journal"
refused version.journal "is a journal of format version 7"
refused header.journal "ends before the game started"
refused claims.journal "is corrupted: frame 1 claims 1000000000000 events in 2 bytes"
refused missing.journal "does not exist"
{ printf 'KORVJRNL\001\000\000\000\000\000\001\000'; printf 'S\000\000\045\043\042\204'; } > reserved.journal
refused reserved.journal "is corrupted: its header's reserved word is not zero"
# A recording onto one of the game's files is refused before anything is written, by file identity.
echo "the last run's log" >log.txt
cp config.ini config.before
ln -s log.txt log-link.journal
for target in log.txt ./log.txt log-link.journal config.ini Shaders/main.hlsl; do
    code=0
    timeout -s KILL 60 "$KORVEL_BIN" --record "$target" >out.txt 2>err.txt || code=$?
    [ "$code" = 2 ] || fail "--record $target: exit code $code"
    grep -q "^korvel: journal '$target' is the same file as .* a journal needs a file of its own$" err.txt ||
        fail "--record $target: stderr '$(cat err.txt)'"
    echo "--record $target: $(cat err.txt)"
done
[ "$(cat log.txt)" = "the last run's log" ] || fail "--record onto the log: log.txt is now '$(head -c 100 log.txt)'"
cmp -s config.ini config.before || fail "--record onto the settings: config.ini changed"
cmp -s Shaders/main.hlsl "$KORVEL_SRC/Shaders/main.hlsl" || fail "--record onto a shader: Shaders/main.hlsl changed"
rm -f log.txt log-link.journal config.before
code=0
"$KORVEL_BIN" --replay >out.txt 2>err.txt || code=$?
[ "$code" = 2 ] && grep -q "usage: korvel" err.txt || fail "--replay without a file: exit $code, $(cat err.txt)"
echo "journal_hostile: ok"

# ---- Runs that end before they are checked: the status and the journal line say so --------------------
edit() { python3 "$KORVEL_SRC/tests/e2e/helpers/edit_journal.py" "$@"; }
small_config 1 >config.ini # Debug: the log goes to the terminal too
checked='^journal: [0-9]* frames, world [0-9a-f]\{16\}$'

# A recording with its standard streams closed: the journal is a journal, not the terminal's log.
rm -f log.txt
(exec timeout -s KILL 900 env KORVEL_FRAME_PACE=120 "$KORVEL_BIN" --record "$WORK/run.journal" >&- 2>&-) &
GAME_PID=$!
window=$(wait_window) || fail "closed streams: no window"
frames_drawn "$window" 900 || fail "closed streams: the frames never came"
close_window "$window"
wait_exit 60
[ "$EXIT_CODE" = 0 ] || fail "closed streams: exit code $EXIT_CODE"
[ "$(head -c 8 run.journal)" = KORVJRNL ] || fail "closed streams: the journal begins '$(head -c 40 run.journal)'"
frames=$(edit frames run.journal) || fail "closed streams: run.journal is no whole journal (the log went into it?)"
[ "$frames" -ge 900 ] || fail "closed streams: $frames frames"
replay_in "$WORK/whole" "$WORK/run.journal" --fast
[ "$EXIT_CODE" = 0 ] || fail "closed streams: the replay exit code $EXIT_CODE: $(cat "$WORK/whole/stderr.txt")"
grep -q "$checked" "$WORK/whole/stdout.txt" || fail "closed streams: the replay's line: $(cat "$WORK/whole/stdout.txt")"
echo "recorded with closed standard streams: $frames frames, replayed whole"

# stopped JOURNAL CODE STDERR LINE: a fast replay ends with the exit code, says STDERR, prints LINE's end.
stopped() {
    local journal=$1 code=$2 says=$3 line=$4 folder
    folder=$WORK/replay-$(basename "$journal" .journal)
    replay_in "$folder" "$WORK/$journal" --fast
    [ "$EXIT_CODE" = "$code" ] || fail "$journal: exit code $EXIT_CODE, not $code: $(cat "$folder/stderr.txt")"
    grep -q -- "$says" "$folder/stderr.txt" || fail "$journal: stderr '$(cat "$folder/stderr.txt")'"
    grep -q -- "^journal: [0-9]* frames, world [0-9a-f]\{16\}, $line\$" "$folder/stdout.txt" ||
        fail "$journal: the line '$(cat "$folder/stdout.txt")'"
    echo "$journal: exit $code, $(cat "$folder/stderr.txt")"
}
edit cut run.journal cut.journal 20
stopped cut.journal 4 "ended early: the recording stops after frame 20 (" \
    "the journal ends there without its end, not checked"
edit claim run.journal claims16.journal 20 16777216
stopped claims16.journal 4 "after frame 20 (frame 21 claims 16777216 bytes where the file holds 16 more" \
    "the journal ends there without its end, not checked"
edit forge-quit run.journal quit7.journal 10 7
stopped quit7.journal 3 "no longer matches this run: it quit after frame 10 where the recording went on" \
    "diverged from the recording: it quit where the recording went on"

# A paced replay ended by a signal says which, and is no success.
for signal in TERM INT HUP; do
    rm -f log.txt
    GAME_ARGS=(--replay "$WORK/run.journal")
    start_and_wait_window 120
    frames_drawn "$WINDOW" 5 || fail "SIG$signal: the replay drew no frames"
    kill -"$signal" "$(game_pid)"
    wait_exit 60
    [ "$EXIT_CODE" = 5 ] || fail "SIG$signal: exit code $EXIT_CODE: $(cat stderr.txt)"
    grep -q "replay stopped after [0-9]* of $frames frames: SIG$signal asked the game to end" stderr.txt ||
        fail "SIG$signal: stderr '$(cat stderr.txt)'"
    grep -q "^journal: .*, stopped before the recording's end (SIG$signal asked the game to end), not checked$" \
        stdout.txt || fail "SIG$signal: the line '$(cat stdout.txt)'"
    tail -n 1 log.txt | grep -q "END OF DEBUG CONSOLE" || fail "SIG$signal: log.txt lacks its closing lines"
    echo "SIG$signal: $(cat stderr.txt)"
done

# A disk that fills during a recording (a file size limit here, its signal ignored): the recording says how many frames the
# journal holds, its line says it is incomplete, its status is 4; the journal replays those frames.
rm -f log.txt full.journal
(trap '' XFSZ && ulimit -f 8 && exec timeout -s KILL 900 env KORVEL_FRAME_PACE=120 "$KORVEL_BIN" --record "$WORK/full.journal" \
    >"$WORK/stdout.txt" 2>"$WORK/stderr.txt") &
GAME_PID=$!
window=$(wait_window) || fail "full disk: no window"
stopped_recording() { grep -q "cannot be written" "$WORK/stderr.txt"; }
wait_until 120 stopped_recording || fail "full disk: the recording never filled its 8 KiB: $(cat stderr.txt)"
close_window "$window"
wait_exit 60
[ "$EXIT_CODE" = 4 ] || fail "full disk: exit code $EXIT_CODE"
kept=$(sed -n "s/^korvel: journal '.*full.journal' cannot be written (File too large): the recording stops after \([0-9]*\) frames$/\1/p" stderr.txt)
[ -n "$kept" ] || fail "full disk: stderr '$(cat stderr.txt)'"
grep -q "^journal: [0-9]* frames, world [0-9a-f]\{16\}, incomplete: the journal holds $kept of them and no end (File too large)$" \
    stdout.txt || fail "full disk: the line '$(cat stdout.txt)'"
stopped full.journal 4 "ended early: the recording stops after frame $kept " \
    "the journal ends there without its end, not checked"
echo "journal_hostile: the runs that end unchecked: ok"
