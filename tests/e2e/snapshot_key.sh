#!/usr/bin/env bash
# The snapshot key: each press of F12 writes a new PNG of the frame into Screenshots/ beside log.txt
# and logs one line naming it; the images open and show the frame (the clear colour and the grid).
source "$(dirname "$0")/helpers/lib.sh" "$@"

prepare_game "$(small_config)"
start_and_wait_window 120

saved_count() { grep -c "Snapshot saved to Screenshots/" "$WORK/log.txt" || true; }
saved_at_least() { [ "$(saved_count)" -ge "$1" ]; }
# Held until the save is logged: however slow the frames, the key is down at a frame's end, once.
hold_key_until F12 120 saved_at_least 1 || fail "log.txt shows $(saved_count) snapshot lines, not 1"
hold_key_until F12 120 saved_at_least 2 || fail "log.txt shows $(saved_count) snapshot lines, not 2"

mapfile -t files < <(sed -n 's/.*Snapshot saved to \(Screenshots\/.*\.png\)$/\1/p' "$WORK/log.txt")
[ "${#files[@]}" = 2 ] || fail "expected two snapshot lines, got: ${files[*]}"
[ "${files[0]}" != "${files[1]}" ] || fail "both presses named the same file ${files[0]}"
[ "$(ls "$WORK/Screenshots" | wc -l)" = 2 ] || fail "Screenshots/ holds: $(ls "$WORK/Screenshots")"
for f in "${files[@]}"; do
    [[ "$(basename "$f")" =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}-[0-9]{2}-[0-9]{2}(-[0-9]+)?\.png$ ]] ||
        fail "$f is not named by date and time"
    info=$(identify "$WORK/$f") || fail "$f does not open"
    [[ "$info" == *" PNG 640x360 "* ]] || fail "$f: $info"
    # The most common colour is the clear colour...
    top=$(convert "$WORK/$f" -format %c histogram:info:- | sort -rn | head -n 1)
    [[ "$top" == *"(0,51,102)"* ]] || fail "$f: most common colour is $top, not the clear colour"
    # ...and the black grid lines cross the lower half.
    dark=$(convert "$WORK/$f" -crop 640x180+0+180 +repage -colorspace gray -threshold 8% -negate \
        -format "%[fx:round(mean*w*h)]" info:)
    [ "$dark" -gt 200 ] || fail "$f: only $dark dark pixels in the lower half: no grid"
done

closes_cleanly "$WINDOW" 60
[ "$(saved_count)" = 2 ] || fail "more snapshot lines than presses"
grep -q "Could not save snapshot" "$WORK/log.txt" && fail "a snapshot failed"

# A snapshot still being written when the game quits is waited for and logged before the closing
# lines, which stay the last four. A large back buffer keeps its encoder busy well past the quit:
# the key is held until the file exists, then the window is closed at once.
rm -rf "$WORK/Screenshots"
prepare_game "$(printf '%s\n' '[display]' 'WindowWidth=640' 'WindowHeight=360' 'ResolutionX=4096' 'ResolutionY=4096')"
start_and_wait_window 120
started() { [ -n "$(ls "$WORK/Screenshots" 2>/dev/null)" ]; }
hold_key_until F12 120 started || fail "no snapshot file was started"
closes_cleanly "$WINDOW" 120 "quit while saving"
closing_lines_ok "quit while saving"
grep -q "Snapshot saved to Screenshots/" "$WORK/log.txt" || fail "quit while saving: the snapshot was not logged"
identify "$WORK/$(sed -n 's/.*Snapshot saved to \(Screenshots\/.*\.png\)$/\1/p' "$WORK/log.txt" | head -n 1)" >/dev/null ||
    fail "quit while saving: the snapshot does not open"
echo "snapshot_key: ok"
