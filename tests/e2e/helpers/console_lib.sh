# Shared by the developer-console scripts, after lib.sh: a 1280 x 720 game in debug mode at the
# desktop's corner, the console opened with the backtick key, and readings of what it shows.
# Rows of the open console (pixels from the top): the newest line's text from 375, the one above
# from 355, the typed line from 400; the input box from 396 to 421.

CONSOLE_CONFIG='[display]
WindowWidth=1280
WindowHeight=720
WindowX=0
WindowY=0
ResolutionX=1280
ResolutionY=720
[game]
Debug=1'

# start_console_game [seconds]: starts the game and waits for its main loop.
start_console_game() {
    prepare_game "$CONSOLE_CONFIG"
    start_and_wait_window "${1:-240}"
    wait_drawn
}

# shot FILE: the game's 1280 x 720 image.
shot() {
    import -window root "$WORK/root.png"
    convert "$WORK/root.png" -crop 1280x720+0+0 +repage "$1"
}

# ink FILE X0 Y0 X1 Y1: counts of text pixels in the box [X0, X1) x [Y0, Y1) by the colour they
# were drawn in: "white green red grey blue lit" (lit: anything bright). The panel behind is dark.
ink() {
    local w=$(($4 - $2)) h=$(($5 - $3))
    convert "$1" -crop "${w}x${h}+$2+$3" +repage -depth 8 txt:- | awk -F'[(),]' '
        NR > 1 {
            r = $3 + 0; g = $4 + 0; b = $5 + 0
            max = r; if (g > max) max = g; if (b > max) max = b
            if (max < 90) next
            lit++
            if (g > r + 50 && g > b + 50) green++
            else if (r > g + 25 && r > b + 25) red++
            else if (b > r + 25 && b > g) blue++
            else if (max > 200 && r - g < 20 && g - r < 20 && g - b < 20 && b - g < 20) white++
            else if (max <= 200 && r - g < 12 && g - r < 12 && g - b < 12 && b - g < 12) grey++
        }
        END { printf "%d %d %d %d %d %d\n", white, green, red, grey, blue, lit }'
}

# The text bands of the open console.
newest_line() { ink "$1" 16 375 1270 394; }
second_line() { ink "$1" 16 355 1270 374; }
typed_text() { ink "$1" 34 398 1270 418; }

# field N "white green red grey blue lit": one count.
field() { echo "$2" | cut -d' ' -f"$1"; }

# reads_as READING COLOUR MIN: an ink READING shows letters in COLOUR (white 1, green 2, red 3), more
# than MIN pixels of them. Green and red letters give no white pixels, while the smoothed edges of
# white letters over a red cube behind the panel read as red: a green or red line has no white ones.
reads_as() { [ "$(field "$2" "$1")" -gt "$3" ] && { [ "$2" = 1 ] || [ "$(field 1 "$1")" = 0 ]; }; }

# wait_screen SECONDS TEST...: the game's image into $WORK/now.png until TEST succeeds; 1 if it has not
# within SECONDS (at least the generous minimum of lib.sh).
wait_screen() { SHOT=shot wait_screen_condition "$1" "$WORK/now.png" "${@:2}"; }

# Pixels of the panels (see the GPU test for the colours): fill a quarter of the sky behind it.
# The panel's 75 % black over whatever the scene shows there (sky, a white platform or a cube).
is_fill() {
    local r g b
    IFS=, read -r r g b <<<"$(pixel "$1" "$2" "$3")"
    [ "$r" -le 64 ] && [ "$g" -le 64 ] && [ "$b" -le 64 ]
}
console_open() { is_fill "$WORK/now.png" 1000 200 && is_fill "$WORK/now.png" 1000 410; }
console_closed() { ! is_fill "$WORK/now.png" 1000 200 && ! is_fill "$WORK/now.png" 1000 410; }

# console_key [TEST...]: the console key, held until TEST holds for the screen (so that a frame
# sees it pressed however slow frames are), or for a moment without TEST; 1 if TEST never held.
console_key() {
    if [ $# -gt 0 ]; then
        SHOT=shot hold_key_until grave 60 screen_shows "$WORK/now.png" "$@"
    else
        xdotool keydown grave
        sleep 0.15
        xdotool keyup grave
    fi
}

# border FILE X Y: the pixel shows the panels' border colour.
border() { case "$(pixel "$1" "$2" "$3")" in 76,2[56],2[56]) return 0 ;; esac; return 1; }
# Fully slid down: the input box's lower border at 420.
console_down() { border "$WORK/now.png" 1000 421; }

open_console() {
    console_key console_open || fail "the console did not open"
    wait_screen 60 console_down || fail "the console did not slide fully down: $(pixel "$WORK/now.png" 1000 421)"
}

# type_line TEXT: types into the console at a pace the game keeps up with.
type_line() { xdotool type --delay 40 -- "$1"; }

# submit TEST...: Enter, then waits until TEST holds for the screen.
submit() {
    xdotool key Return
    wait_screen 30 "$@"
}
