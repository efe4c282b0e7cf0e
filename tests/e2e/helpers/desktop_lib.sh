# Shared by the desktop scripts, after lib.sh: a private X display per script (a keyboard layout or a
# window manager changes the display for everything on it), and the processes started on it.
EXTRA_PIDS=()
desktop_cleanup() {
    local pid
    [ -n "${OWN_DISPLAY:-}" ] && setxkbmap -display "$OWN_DISPLAY" us 2>/dev/null
    cleanup
    for pid in "${EXTRA_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap desktop_cleanup EXIT

# own_display: starts Xvfb on a free display number and makes it DISPLAY.
OWN_DISPLAY=
own_display() {
    local i
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$WORK/display.txt" >/dev/null 2>&1 &
    EXTRA_PIDS+=($!)
    for ((i = 0; i < 300; i++)); do
        [ -s "$WORK/display.txt" ] && break
        sleep 0.1
    done
    [ -s "$WORK/display.txt" ] || fail "Xvfb did not start"
    OWN_DISPLAY=:$(head -n 1 "$WORK/display.txt")
    export DISPLAY=$OWN_DISPLAY
    for ((i = 0; i < 300; i++)); do
        xdpyinfo >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    fail "display $DISPLAY never answered"
}

# keycode_at NAME: the X keycode of a key by its XKB position name (TLDE: left of 1).
keymap() { xkbcomp -xkb "$DISPLAY" "$WORK/keymap.xkb" 2>/dev/null; }
keycode_at() { keymap && awk -v name="<$1>" '$1 == name && $2 == "=" { sub(/;/, "", $3); print $3; exit }' "$WORK/keymap.xkb"; }
# first_symbol NAME: what the key at that position types without modifiers on the current layout.
first_symbol() {
    keymap && awk -v name="<$1>" '
        $1 == "key" && $2 == name { found = 1 }
        found && /\[/ { sub(/.*\[[[:space:]]*/, ""); sub(/[,[:space:]\]].*/, ""); print; exit }' "$WORK/keymap.xkb"
}

