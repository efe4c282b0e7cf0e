#!/usr/bin/env bash
# SIGTERM, SIGHUP and SIGQUIT end the game through the normal shutdown; a read-only folder for log.txt
# does not stop it.
source "$(dirname "$0")/helpers/lib.sh" "$@"
prepare_game '[display]
WindowWidth=320
WindowHeight=240'

# SIGHUP (the terminal the game was started from closed) and SIGQUIT end it the same way; each is
# sent to the game itself, as the terminal does, not to the timeout around it.
for signal in TERM HUP QUIT; do
    start_and_wait_window 60
    kill -"$signal" "$(game_pid)"
    wait_exit 30
    [ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE after SIG$signal"
    closing_lines_ok "SIG$signal"
    grep -q "Main loop terminated!" "$WORK/log.txt" || fail "no main loop end after SIG$signal"
done

# Started with SIGHUP ignored (nohup), the game keeps running when the terminal closes.
(cd "$WORK" && exec timeout -s KILL 900 nohup "$KORVEL_BIN" >"$WORK/stdout.txt" 2>"$WORK/stderr.txt") &
GAME_PID=$!
WINDOW=$(wait_window) || fail "nohup: no window"
wait_log "Entering main loop..." 60
kill -HUP "$(game_pid)"
# The loop keeps drawing: a snapshot taken now is still saved.
hold_key_until F12 60 grep -q "Snapshot saved" "$WORK/log.txt" || fail "nohup: the game stopped after SIGHUP"
closes_cleanly "$WINDOW" 30 "nohup"

# The game keeps running when log.txt cannot be opened (a folder in its place stops even root).
rm -f "$WORK/log.txt"
mkdir "$WORK/log.txt"
start_game 60
window=$(wait_window) || fail "no window when log.txt cannot be opened"
wait_drawn
kill -0 "$GAME_PID" 2>/dev/null || fail "the game died when log.txt cannot be opened"
closes_cleanly "$window" 30 "when log.txt cannot be opened"
echo "foundation_signals: ok"
