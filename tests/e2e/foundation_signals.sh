#!/usr/bin/env bash
# SIGTERM ends the game through the normal shutdown; a read-only folder for log.txt does not stop it.
source "$(dirname "$0")/helpers/lib.sh" "$@"
prepare_game '[display]
WindowWidth=320
WindowHeight=240'

start_and_wait_window 60
kill -TERM "$GAME_PID"
wait_exit 30
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE after SIGTERM"
tail -n 1 "$WORK/log.txt" | grep -q "END OF DEBUG CONSOLE" || fail "no end banner after SIGTERM"

# The game keeps running when log.txt cannot be opened (a folder in its place stops even root).
rm -f "$WORK/log.txt"
mkdir "$WORK/log.txt"
start_game 60
window=$(wait_window) || fail "no window when log.txt cannot be opened"
wait_drawn
kill -0 "$GAME_PID" 2>/dev/null || fail "the game died when log.txt cannot be opened"
closes_cleanly "$window" 30 "when log.txt cannot be opened"
echo "foundation_signals: ok"
