#!/usr/bin/env bash
# korvel.exe unzipped into a folder it cannot write (Program Files): log.txt and the snapshots go to
# the user's own folder, %LOCALAPPDATA%\Korvel\; the log's first line says where and why, and so
# does the developer console (its first line, a warning). The folder is made immutable (chattr +i):
# a plain read-only folder does not stop root, whom the tests may run as.
# Usage: windows_read_only_folder.sh <program that starts korvel.exe> <project folder>;
# KORVEL_LINUX_BUILD: the Linux build folder.
helpers="$2/tests/e2e/helpers"
source "$helpers/lib.sh" "$@"
source "$2/tests/windows/wine_lib.sh"
source "$helpers/overlay_lib.sh"
source "$helpers/console_lib.sh"
BIN_DIR=${KORVEL_LINUX_BUILD:?the Linux build folder}
read_only_cleanup() {
    chattr -i "$WORK/game" 2>/dev/null || true
    wine_cleanup
}
trap read_only_cleanup EXIT

local_app_data=$(wine cmd /c 'echo %LOCALAPPDATA%' </dev/null 2>/dev/null | tr -d '\r')
[ -n "$local_app_data" ] || fail "Wine gives no LOCALAPPDATA"
user_folder=$(winepath -u "$local_app_data\\Korvel" 2>/dev/null)
user_folder=${user_folder%/}
[ -n "$user_folder" ] || fail "no Unix path for $local_app_data\\Korvel"
# A log of an earlier run must not pass for this one's.
rm -rf "$user_folder"
user_log=$user_folder/log.txt

# The game's folder inside the scratch folder, which keeps the test's own files.
prepare_game "$(printf '%s\n' "$CONSOLE_CONFIG" | sed 's/^\[game\]$/Borderless=1\n[game]/')"
GAME=$WORK/game
mkdir "$GAME"
mv "$WORK/Shaders" "$WORK/Models" "$WORK/config.ini" "$GAME/"
chattr +i "$GAME" || fail "chattr +i: the game's folder cannot be made immutable"
touch "$GAME/probe" 2>/dev/null && fail "the immutable folder takes new files"
(cd "$GAME" && exec timeout -s KILL 900 "$KORVEL_BIN" >"$WORK/stdout.txt" 2>"$WORK/stderr.txt") &
GAME_PID=$!
WINDOW=$(wait_window) || fail "no window titled Korvel"
user_log_has() { grep -q -- "$1" "$user_log" 2>/dev/null; }
wait_until 60 user_log_has "Entering main loop..." || fail "no log in $user_log"
wait_drawn
xdotool windowfocus "$WINDOW" 2>/dev/null || true
[ ! -e "$GAME/log.txt" ] || fail "log.txt in the read-only folder"
first=$(head -n 1 "$user_log" | tr -d '\r' | sed -E 's/^\[[0-2][0-9]:[0-5][0-9]:[0-5][0-9]\] //')
expected="log.txt cannot be written in the working folder (Access denied.): this log is $local_app_data\\Korvel\\log.txt"
[ "$first" = "$expected" ] || fail "the log's first line: '$first', not '$expected'"
sed -n 2p "$user_log" | grep -q -- "---> START OF DEBUG CONSOLE <---" || fail "no start line after the note"
echo "the log is in $local_app_data\\Korvel and its first line says so"

# The console: its lines from the top, 20 pixels apart, the newest at 375; the note is the first of
# them, in the warning colour, above the start line (white).
open_console
lines=$(grep -c '' "$user_log")
note_row=$((375 - (lines - 1) * 20))
note_ink=$(ink "$WORK/now.png" 16 "$note_row" 1270 $((note_row + 19)))
start_ink=$(ink "$WORK/now.png" 16 $((note_row + 20)) 1270 $((note_row + 39)))
keep_screenshot "$WORK/now.png" windows_read_only_console.png
[ "$(field 6 "$note_ink")" -gt 200 ] && [ "$(field 1 "$note_ink")" -lt "$(field 6 "$note_ink")" ] ||
    fail "the console's first line (row $note_row) shows no warning: $note_ink (start line: $start_ink)"
echo "the console's first line is the note: $note_ink"
console_key console_closed || fail "the console did not close"

# F12: the snapshot goes to the user's folder too.
hold_key_until F12 60 user_log_has "Snapshot saved to " || fail "F12 saved no snapshot"
line=$(grep "Snapshot saved to " "$user_log" | head -n 1 | tr -d '\r')
case "$line" in
*"Snapshot saved to $local_app_data\\Korvel\\Screenshots\\"*".png (the working folder refused it: "*) ;;
*) fail "snapshot line: $line" ;;
esac
png=$(ls "$user_folder/Screenshots/"*.png 2>/dev/null | head -n 1)
[ -n "$png" ] && [ "$(identify -format '%m %w %h' "$png")" = "PNG 1280 720" ] || fail "no snapshot in $user_folder/Screenshots"
echo "F12: $line"

closes_cleanly "$WINDOW" 60
tail -n 1 "$user_log" | grep -q -- "----> END OF DEBUG CONSOLE <----" || fail "the user's log has no closing lines"
[ "$(ls "$GAME" | tr '\n' ' ')" = "Models Shaders config.ini " ] || fail "the read-only folder holds: $(ls "$GAME")"
echo "windows_read_only_folder: ok"
