# Shared by the desktop scripts, after lib.sh: the keyboard layouts of the script's own display.

# keycode_at NAME: the X keycode of a key by its XKB position name (TLDE: left of 1).
keymap() { xkbcomp -xkb "$DISPLAY" "$WORK/keymap.xkb" 2>/dev/null; }
keycode_at() { keymap && awk -v name="<$1>" '$1 == name && $2 == "=" { sub(/;/, "", $3); print $3; exit }' "$WORK/keymap.xkb"; }
# first_symbol NAME: what the key at that position types without modifiers on the current layout.
first_symbol() {
    keymap && awk -v name="<$1>" '
        $1 == "key" && $2 == name { found = 1 }
        found && /\[/ { sub(/.*\[[[:space:]]*/, ""); sub(/[,[:space:]\]].*/, ""); print; exit }' "$WORK/keymap.xkb"
}

