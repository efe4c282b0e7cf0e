#!/usr/bin/env bash
# Start and close by the window's close box: log.txt holds the start and end lines in order, one
# stamp per line; a second start leaves only its own lines; Debug=0 keeps the terminal silent.
source "$(dirname "$0")/helpers/lib.sh" "$@"

config='[display]
WindowWidth=640
WindowHeight=360
WindowX=0
WindowY=0
[game]
Debug=0'
prepare_game "$config"

run_once() {
    start_and_wait_window 60
    wait_drawn
    closes_cleanly "$WINDOW" 30
}

run_once
stamp='\[[0-2][0-9]:[0-5][0-9]:[0-5][0-9]\] '
# Every line starts with exactly one stamp.
grep -v -E "^$stamp" "$WORK/log.txt" && fail "a line without its time stamp"
grep -E "^$stamp.*$stamp" "$WORK/log.txt" && fail "a line with two time stamps"
# First line, the known start lines in order, and the four closing lines last.
head -n 1 "$WORK/log.txt" | grep -q -E "^$stamp---> START OF DEBUG CONSOLE <---$" || fail "first line"
grep -q -E "^${stamp}Loading config files\.\.\. done!$" "$WORK/log.txt" || fail "config line"
grep -q -E "^${stamp}Creating main window handle\.\.\. done!$" "$WORK/log.txt" || fail "window line"
closing_lines_ok
# Start-up ends with the main loop's line before any of the closing lines.
[ "$(grep -n -E "^${stamp}Entering main loop\.\.\.$" "$WORK/log.txt" | cut -d: -f1)" -lt \
  "$(grep -n "Main loop terminated!" "$WORK/log.txt" | cut -d: -f1)" ] || fail "no 'Entering main loop...' before the end"
[ -s "$WORK/stdout.txt" ] && fail "Debug=0 wrote to the terminal: $(cat "$WORK/stdout.txt")"

first_run_lines=$(wc -l < "$WORK/log.txt")
run_once
[ "$(grep -c 'START OF DEBUG CONSOLE' "$WORK/log.txt")" = 1 ] || fail "the second start kept the first run's lines"
[ "$(wc -l < "$WORK/log.txt")" = "$first_run_lines" ] || fail "second run's log differs in length"

# Debug=1: the terminal shows the time-stamped lines.
printf '%s\n' "$config" | sed 's/Debug=0/Debug=1/' > "$WORK/config.ini"
run_once
grep -q -E "^${stamp}Entering main loop\.\.\.$" "$WORK/stdout.txt" || fail "Debug=1 terminal: $(cat "$WORK/stdout.txt")"
echo "foundation_log: ok"
