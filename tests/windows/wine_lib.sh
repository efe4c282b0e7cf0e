# Sourced by the Windows end-to-end checks after tests/e2e/helpers/lib.sh: what differs under Wine.
# The game runs through wine_program (tests/windows/wine_program.sh).
source "$(dirname "${BASH_SOURCE[0]}")/wine_program.sh"

# The game is start.exe's child, not the shell's: its window is found by name on this run's own
# display, where one game runs at a time.
own_window() {
    local id
    id=$(xdotool search --onlyvisible --name '^Korvel$' 2>/dev/null | head -n 1)
    [ -n "$id" ] && echo "$id"
}

# The cleanup ends the shell's children; a game left running by a failed check is ended through
# wineserver, so that the next check meets no second window.
wine_cleanup() {
    local status=$?
    cleanup
    if [ "$status" != 0 ]; then wineserver -k 2>/dev/null || true; fi
}
trap wine_cleanup EXIT
