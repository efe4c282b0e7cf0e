#!/usr/bin/env bash
# korvel.exe in debug mode with its console window (started as Explorer starts it: no console of its
# own, so AllocConsole makes one). Ctrl+C in that console and the end of the session (logoff,
# shutdown) end the game as closing its main window does: exit code 0 and the four closing lines.
# Under Wine a Ctrl+C in a console reaches its programs as SIGINT (wineserver sends it), which is
# sent here; Wine's console window takes no keys from XTEST. The session ends with Wine's own
# `wineboot --end-session` (WM_QUERYENDSESSION, WM_ENDSESSION), so this check runs last.
# Not shown under Wine: closing the console window (Wine ends its programs without a
# CTRL_CLOSE_EVENT), Ctrl+Break (Wine sends no CTRL_BREAK_EVENT), a real logoff.
# Usage: windows_session_end.sh <program that starts korvel.exe> <project folder>;
# KORVEL_WINDOWS_BUILD: the Windows build folder (its korvel.exe).
helpers="$2/tests/e2e/helpers"
source "$helpers/lib.sh" "$@"
source "$2/tests/windows/wine_lib.sh"
source "$helpers/console_lib.sh"
exe=${KORVEL_WINDOWS_BUILD:?the Windows build folder}/korvel.exe
# The game as a Windows program that has a console window of its own.
cat >"$WORK/korvel-console" <<PROGRAM
#!/bin/sh
exec wine start /wait /d "Z:\$(pwd | tr / '\\\\')" /unix "$exe"
PROGRAM
chmod +x "$WORK/korvel-console"
KORVEL_BIN=$WORK/korvel-console
# The game's own process: its command line is its Windows path.
windows_path=Z:$(printf '%s' "$exe" | tr / '\\')
game_process() { pgrep -x -f "$(printf '%s' "$windows_path" | sed 's/[\\.]/\\&/g')" | head -n 1; }

closing_lines() {
    tail -n 4 "$WORK/log.txt" | sed -E 's/^\[[0-2][0-9]:[0-5][0-9]:[0-5][0-9]\] //' >"$WORK/tail.txt"
    printf '%s\n' "Main loop terminated!" "Cleaning D3D11... done!" "Releasing files... done!" \
        "----> END OF DEBUG CONSOLE <----" >"$WORK/expected.txt"
    diff "$WORK/tail.txt" "$WORK/expected.txt" >/dev/null || { cat "$WORK/tail.txt" >&2; fail "$1: closing lines"; }
}
start_with_console() {
    rm -f "$WORK/log.txt"
    prepare_game "$CONSOLE_CONFIG"
    start_and_wait_window 600
    wait_log "Loaded FBX scene from file 'chara.fbx'" 60
    wait_drawn
    console_window() { xdotool search --onlyvisible --name 'korvel\.exe$' >/dev/null 2>&1; }
    wait_until 60 console_window || fail "no console window"
}

start_with_console
pid=$(game_process)
[ -n "$pid" ] || fail "no process $windows_path"
kill -INT "$pid"
wait_exit 120
[ "$EXIT_CODE" = 0 ] || fail "Ctrl+C: exit code $EXIT_CODE"
closing_lines "Ctrl+C"
echo "Ctrl+C in the console: exit code 0, the closing lines"

start_with_console
timeout 120 wineboot --end-session </dev/null >/dev/null 2>&1 || fail "wineboot --end-session failed"
wait_exit 120
[ "$EXIT_CODE" = 0 ] || fail "end of session: exit code $EXIT_CODE"
closing_lines "end of session"
echo "end of session: exit code 0, the closing lines"
echo "windows_session_end: ok"
