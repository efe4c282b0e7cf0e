# Helpers of the overlay scripts: reading regions of screenshots, and the game's own process.

# count_colour FILE X Y W H R G B [TOL]: pixels of the region within TOL of the colour on every channel.
# Each channel is thresholded at both ends and the six masks are combined: far faster than reading
# the pixels as text, which matters when a busy machine polls whole screens.
count_colour() {
    local file=$1 x=$2 y=$3 w=$4 h=$5 tol=${9:-24} i=0 v masks=()
    for v in "$6" "$7" "$8"; do
        masks+=(\( -clone "$i" -threshold $(((v - tol) * 257 - 1)) \)
            \( -clone "$i" -threshold $(((v + tol) * 257)) -negate \))
        i=$((i + 1))
    done
    convert "$file" -crop "${w}x${h}+${x}+${y}" +repage -alpha off -depth 16 -separate "${masks[@]}" \
        -delete 0-2 -evaluate-sequence Min -format '%[fx:int(mean*w*h+0.5)]\n' info:
}

# expect_colour FILE X Y W H R G B MIN WHAT: at least MIN such pixels, else fail.
expect_colour() {
    local n
    n=$(count_colour "$1" "$2" "$3" "$4" "$5" "$6" "$7" "$8")
    [ "$n" -ge "$9" ] || fail "${10}: $n pixels of ($6,$7,$8) in ${4}x${5}+${2}+${3}, expected at least $9"
}

# expect_no_colour FILE X Y W H R G B WHAT
expect_no_colour() {
    local n
    n=$(count_colour "$1" "$2" "$3" "$4" "$5" "$6" "$7" "$8")
    [ "$n" -eq 0 ] || fail "$9: $n pixels of ($6,$7,$8) in ${4}x${5}+${2}+${3}, expected none"
}

# send_key KEY: one press and release to the game's window.
send_key() { xdotool key --delay 120 "$1"; sleep 0.3; }

# keep_screenshot FILE NAME: copies a screenshot where KORVEL_E2E_SHOTS points, for looking at.
keep_screenshot() {
    if [ -n "${KORVEL_E2E_SHOTS:-}" ]; then mkdir -p "$KORVEL_E2E_SHOTS" && cp "$1" "$KORVEL_E2E_SHOTS/$2"; fi
}

# debug_config DEBUG: a 1280 x 720 window at the top-left corner drawing at its own size.
debug_config() {
    printf '%s\n' '[display]' 'WindowWidth=1280' 'WindowHeight=720' 'WindowX=0' 'WindowY=0' 'ResolutionX=1280' \
        'ResolutionY=720' 'VSync=0' '[game]' "Debug=$1"
}
