#!/usr/bin/env bash
# A working folder that refuses log.txt and Screenshots/ (made immutable with chattr +i: a read-only
# folder does not stop root, whom the tests may run as; chmod for others): the log goes to
# $XDG_STATE_HOME/korvel/log.txt, its first line and standard error say where and why, a snapshot
# goes to Screenshots/ there and its line says so; the game ends with its closing lines.
source "$(dirname "$0")/helpers/lib.sh" "$@"
source "$(dirname "$0")/helpers/overlay_lib.sh"

GAME=$WORK/game
refuse() {
    if [ "$(id -u)" = 0 ]; then chattr "$1" "$GAME"; elif [ "$1" = +i ]; then chmod 555 "$GAME"; else chmod 755 "$GAME"; fi
}
read_only_cleanup() {
    refuse -i 2>/dev/null || true
    cleanup
}
trap read_only_cleanup EXIT

prepare_game "$(debug_config 1)"
mkdir "$GAME"
mv "$WORK/Shaders" "$WORK/Models" "$WORK/config.ini" "$GAME/"
refuse +i || fail "the game's folder cannot be made to refuse writes"
touch "$GAME/probe" 2>/dev/null && fail "the folder still takes new files"
state=$WORK/state
(cd "$GAME" && exec env XDG_STATE_HOME="$state" timeout -s KILL 900 "$KORVEL_BIN" >"$WORK/stdout.txt" \
    2>"$WORK/stderr.txt") &
GAME_PID=$!
WINDOW=$(wait_window) || fail "no window titled Korvel"
log=$state/korvel/log.txt
log_has() { grep -q -- "$1" "$log" 2>/dev/null; }
wait_until 60 log_has "Entering main loop..." || fail "no log in $log"
[ ! -e "$GAME/log.txt" ] || fail "log.txt in the refusing folder"
reason=$(if [ "$(id -u)" = 0 ]; then echo "Operation not permitted"; else echo "Permission denied"; fi)
note="log.txt cannot be written in the working folder ($reason): "
[ "$(cat "$WORK/stderr.txt")" = "${note}the log is $log" ] || fail "stderr: $(cat "$WORK/stderr.txt")"
first=$(head -n 1 "$log" | sed -E 's/^\[[0-2][0-9]:[0-5][0-9]:[0-5][0-9]\] //')
[ "$first" = "${note}this log is $log" ] || fail "the log's first line: $first"
sed -n 2p "$log" | grep -q -- "---> START OF DEBUG CONSOLE <---" || fail "no start line after the note"
echo "log.txt is $log, and its first line and standard error say so"

wait_drawn
hold_key_until F12 60 log_has "Snapshot saved to " || fail "F12 saved no snapshot"
line=$(grep "Snapshot saved to " "$log" | head -n 1)
case "$line" in
*"Snapshot saved to $state/korvel/Screenshots/"*".png (the working folder refused it: cannot create folder 'Screenshots': $reason)") ;;
*) fail "snapshot line: $line" ;;
esac
png=$(ls "$state/korvel/Screenshots/"*.png | head -n 1)
[ "$(identify -format '%m %w %h' "$png")" = "PNG 1280 720" ] || fail "$png: $(identify "$png" 2>&1)"
echo "F12: ${line#*] }"
closes_cleanly "$WINDOW" 60
tail -n 1 "$log" | grep -q -- "----> END OF DEBUG CONSOLE <----" || fail "no closing lines in $log"
[ "$(ls "$GAME" | tr '\n' ' ')" = "Models Shaders config.ini " ] || fail "the refusing folder holds: $(ls "$GAME")"
echo "foundation_read_only_folder: ok"
