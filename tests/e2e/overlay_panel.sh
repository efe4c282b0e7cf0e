#!/usr/bin/env bash
# F6 in debug mode: the statistics panel in the lower right corner, with its bars, graph and
# texts, each row read as text; its CPU figure follows a load the test makes: held stopped most of the
# time the game is near idle, let go it is busy, and the figure must rise; a second F6 hides it.
source "$(dirname "$0")/helpers/lib.sh" "$@"
source "$(dirname "$0")/helpers/overlay_lib.sh"

prepare_game "$(debug_config 1)"
start_and_wait_window 180
pid=$(game_pid)
[ -n "$pid" ] || fail "no game process"
wait_drawn
screenshot "$WORK/before.png"
# Panel corner (640, 360) in overlay units is the screen's lower right: screen = (640 + x, 360 + y).
expect_no_colour "$WORK/before.png" 1016 530 210 110 0 186 186 "teal frame before F6"

send_key F6
panel_shown() { [ "$(count_colour "$WORK/panel.png" 1018 570 5 30 0 186 186)" -ge 20 ]; }
wait_screen_condition 60 "$WORK/panel.png" panel_shown || fail "F6 showed no statistics panel"

# The CPU bar's end gives the figure of the last measurement: end = 640 - 258 + 1.945 c.
bar_figure() {
    local end
    end=$(convert "$1" -crop 220x5+1010+630 +repage -depth 8 txt:- |
        awk -F'[(),:]' 'NR > 1 && $4 > 200 && $5 < 60 && $6 > 110 && $6 < 200 { if ($1 > m) m = $1 } END { print m + 1010 + 1 }')
    awk -v e="$end" 'BEGIN { printf "%.1f", (e - 640 - 382) / 1.945 }'
}
# The graph's level at its end: the mean value its pixels in the last ten columns (the last five
# samples, one a frame) stand for, value v at y = 610 - v / 2 on the screen.
graph_level() {
    convert "$1" -crop 10x58+1209+555 +repage -depth 8 txt:- |
        awk -F'[(),:]' 'NR > 1 && $4 > 200 && $5 < 60 && $6 > 110 && $6 < 200 { s += $2; n++ }
            END { if (n) printf "%.1f", (610 - (555 + s / n + 0.5)) * 2; else print "none" }'
}

# share_since_mark: the true share of all processors the game used since the last call, in SHARE,
# counted as the panel counts it: the process's CPU time against the whole machine's (idle
# included), from /proc.
share_mark=
SHARE=
share_since_mark() {
    local now
    now="$(awk '{ print $14 + $15 }' "/proc/$pid/stat") $(awk '/^cpu / { print $2 + $3 + $4 + $5 + $6 + $7 + $8 + $9; exit }' /proc/stat)"
    if [ -n "$share_mark" ]; then
        SHARE=$(awk -v a="$share_mark" -v b="$now" 'BEGIN { split(a, x, " "); split(b, y, " ")
            d = y[2] - x[2]; printf "%.1f", (d > 0 ? (y[1] - x[1]) * 100 / d : 0) }')
    fi
    share_mark=$now
}

# The load: the game stopped for 180 ms of every 200, as a near idle process; let go, as busy as it is.
THROTTLE=
throttle() {
    while :; do kill -STOP "$pid" 2>/dev/null || exit 0; sleep 0.18; kill -CONT "$pid"; sleep 0.02; done
}
let_go() {
    if [ -n "$THROTTLE" ]; then
        kill "$THROTTLE" 2>/dev/null || true
        wait "$THROTTLE" 2>/dev/null || true
        THROTTLE=
    fi
    kill -CONT "$pid" 2>/dev/null || true
}
trap 'let_go; cleanup' EXIT

# figure_within LOW HIGH [GRAPH_LOW]: the panel (screenshot into panel.png) shows a CPU figure in that
# range on its bar, and its graph ends at GRAPH_LOW or above (when given).
figure_within() {
    screenshot "$WORK/panel.png"
    bar=$(bar_figure "$WORK/panel.png")
    graph=$(graph_level "$WORK/panel.png")
    [ "$graph" != none ] && awk -v b="$bar" -v g="$graph" -v lo="$1" -v hi="$2" -v glo="${3:--100}" \
        'BEGIN { exit !(b >= lo && b <= hi && g >= glo) }'
}

# Held: the game's true share while it draws ten frames held, then the panel until it shows about
# that (each measurement is of 200 ms or more, in which the game ran one or two slices of 20 ms).
throttle &
THROTTLE=$!
frames_drawn "$WINDOW" || fail "the held game drew no frames"
share_since_mark
frames_drawn "$WINDOW" || fail "the held game drew no frames"
share_since_mark
idle_true=$SHARE
idle_high=$(awk -v t="$idle_true" 'BEGIN { printf "%.1f", t * 1.5 + 3 }')
wait_until 60 figure_within 0 "$idle_high" ||
    fail "held near idle (truly $idle_true %), the panel showed bar $bar %, graph's end $graph %"
idle_bar=$bar
idle_graph=$graph
cp "$WORK/panel.png" "$WORK/idle.png"

# Busy: let go; the true share over the next seconds, and the panel must rise to about it.
let_go
share_since_mark
rise() {
    share_since_mark
    busy_true=$SHARE
    # The share is of the whole machine: on many processors, or with the game given few of them
    # (taskset), let go may be only a point or two above held. The bar must rise by half of that
    # (3 points at most), and the game must truly have been busier, by half a point at least.
    awk -v t="$busy_true" -v h="$idle_true" 'BEGIN { exit !(t >= h + 0.5) }' || return 1
    busy_low=$(awk -v t="$busy_true" -v h="$idle_true" -v i="$idle_bar" \
        'BEGIN { r = (t - h) / 2; if (r > 3) r = 3; l = t * 0.6; if (l < i + r) l = i + r; printf "%.1f", l }')
    # The graph rises with the bar: by a third of the bar's rise at least, and by a pixel (2 points)
    # for a rise of 3 points or more; it cannot show less.
    graph_low=$(awk -v t="$busy_low" -v i="$idle_bar" -v g="$idle_graph" \
        'BEGIN { r = (t - i) / 3; if (r < 2) r = (t - i >= 3 ? 2 : 0); printf "%.1f", g + r }')
    figure_within "$busy_low" 100 "$graph_low"
}
wait_until 60 rise ||
    fail "let go (truly ${busy_true:-?} %), the panel showed bar $bar %, graph's end $graph %, not $busy_low % and $graph_low % after $idle_bar % and $idle_graph % held"
echo "CPU figure: held $idle_bar % (graph's end $idle_graph %, truly $idle_true %), let go $bar % (graph's end $graph %, truly $busy_true %)"
keep_screenshot "$WORK/panel.png" overlay_panel.png
# The texts are read once the game has ended (below). A cube come to rest or a platform behind the
# upper rows hides their white letters, so before each of six shots, 30 frames apart, R puts every
# object back where it started and the shot waits for a frame whose upper rows stand on the clear
# colour (the letters cover a fifth of their band at most). Each
# keeps its CPU bar and the resident set read just before and just after it (a frame drawn after the
# first reading is on screen: the figure it shows was measured between the two); the first shot whose
# rows all read is judged.
rss_now() { awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status"; }
rows_on_clear_colour() { [ "$(count_colour "$1" 1016 502 206 30 0 51 102)" -ge 4944 ]; }
for n in 1 2 3 4 5 6; do
    frames_drawn "$WINDOW" 30 || fail "the game drew no frames"
    xdotool key r
    rss_before=$(rss_now)
    frames_drawn "$WINDOW" 2 || fail "the game drew no frames"
    wait_screen_condition 30 "$WORK/shot-$n.png" rows_on_clear_colour "$WORK/shot-$n.png" ||
        echo "shot $n: something stands behind the upper rows"
    echo "$(bar_figure "$WORK/shot-$n.png") $rss_before $(rss_now)" >"$WORK/shot-$n.txt"
done
total_kb=$(awk '/^MemTotal:/ { print $2 }' /proc/meminfo)

# Frame-count box outline (left edge x 380, y 176..186), graph box (y 198..252), CPU box (267..277).
expect_colour "$WORK/panel.png" 1018 538 5 7 0 186 186 5 "frame-count box outline"
expect_colour "$WORK/panel.png" 1018 570 5 30 0 186 186 20 "graph box outline"
expect_colour "$WORK/panel.png" 1018 629 5 7 0 186 186 5 "CPU box outline"
# Tick for 200 frames at x 640 - 103.14.
expect_colour "$WORK/panel.png" 1175 537 4 8 0 186 186 5 "200-frame tick"
# The frame-count bar's colour depends on the rate; it has one along its row.
bar_colour=$(convert "$WORK/panel.png" -crop 1x1+1022+541 +repage -depth 8 txt:- | awk -F'[(),:]' 'NR == 2 { print $4 "," $5 "," $6 }')
[ "$bar_colour" != "0,0,0" ] || fail "no frame-count bar"

send_key F6
panel_gone() { [ "$(count_colour "$WORK/after.png" 1016 530 210 110 0 186 186)" = 0 ]; }
wait_screen_condition 60 "$WORK/after.png" panel_gone || true
expect_no_colour "$WORK/after.png" 1016 530 210 110 0 186 186 "teal frame after the second F6"
closes_cleanly "$WINDOW" 30

# The texts of the last screenshot, read with the engine's own Consolas 10 (read_panel_text, once the
# game has ended: its window would take the keyboard's focus from the game's): entity count, frame
# rate and its best, CPU, RAM and allocation rows, each in its place and saying what the game measured.
mkdir -p "$WORK/reader" && cp -r "$WORK/Shaders" "$WORK/reader/"
# read_rows N: the rows of shot N into the array rows; the reader's status (1: a row did not read).
read_rows() {
    local status=0
    convert "$WORK/shot-$1.png" -depth 8 "$WORK/panel.ppm"
    (cd "$WORK/reader" && "$BIN_DIR/read_panel_text" "$WORK/panel.ppm" \
        "TotalenisFPSMxCUugRAcBG0123456789.:%()/ " 1020,506 1020,520 1155,520 1020,642 1020,656 1020,670) \
        >"$WORK/rows.txt" || status=$?
    mapfile -t rows <"$WORK/rows.txt"
    return "$status"
}
for n in 1 2 3 4 5 6; do
    read_status=0
    read_rows "$n" || read_status=$?
    [ "$read_status" = 0 ] && break
    [ "$read_status" = 1 ] || fail "read_panel_text failed (status $read_status)"
    echo "shot $n: a row did not read (${rows[*]}); the next shot"
done
[ "$read_status" = 0 ] || fail "the panel's texts could not all be read: $(printf '[%s] ' "${rows[@]}")"
read -r bar rss_before rss_kb <"$WORK/shot-$n.txt"
printf 'panel row: %s\n' "${rows[@]}"
[ "${#rows[@]}" = 6 ] || fail "read ${#rows[@]} rows"
[ "${rows[0]}" = "Total entities: 10" ] || fail "entity row: '${rows[0]}'"
[[ "${rows[1]}" =~ ^FPS:\ ([0-9]+\.[0-9]{2})\ \(([0-9]+)\)$ ]] || fail "frame rate row: '${rows[1]}'"
fps=${BASH_REMATCH[1]}
[[ "${rows[2]}" =~ ^Max:\ ([0-9]+\.[0-9]{2})$ ]] || fail "best frame rate row: '${rows[2]}'"
awk -v f="$fps" -v m="${BASH_REMATCH[1]}" 'BEGIN { exit !(f > 0 && m >= f) }' || fail "frame rate $fps, best ${BASH_REMATCH[1]}"
[[ "${rows[3]}" =~ ^CPU\ usage:\ ([0-9]+)%$ ]] || fail "CPU row: '${rows[3]}'"
awk -v t="${BASH_REMATCH[1]}" -v b="$bar" 'BEGIN { d = t - b; exit !(d <= 1.5 && d >= -1.5) }' ||
    fail "CPU row says ${BASH_REMATCH[1]} %, its bar $bar %"
[[ "${rows[4]}" =~ ^RAM\ usage:\ ([0-9]+\.[0-9]{2})%$ ]] || fail "RAM row: '${rows[4]}'"
ram=${BASH_REMATCH[1]}
[[ "${rows[5]}" =~ ^Alloc\.:\ ([0-9]+\.[0-9]{3})\ MB\ /\ ([0-9]+\.[0-9]{3})\ GB$ ]] || fail "allocation row: '${rows[5]}'"
mb=${BASH_REMATCH[1]} gb=${BASH_REMATCH[2]}
echo "resident set: $((rss_before / 1024)) to $((rss_kb / 1024)) MB ($rss_before to $rss_kb kB); total memory: $total_kb kB"
# The resident set grows while the shot is taken (fast under the sanitizers); the total does not.
awk -v m="$mb" -v a="$rss_before" -v b="$rss_kb" 'BEGIN { exit !(m > 0.95 * a / 1024 && m < 1.05 * b / 1024) }' ||
    fail "allocation row says $mb MB, the resident set was $rss_before to $rss_kb kB"
awk -v g="$gb" -v t="$total_kb" 'BEGIN { d = g - t / 1048576; exit !(d < 0.002 && d > -0.002) }' ||
    fail "allocation row says $gb GB in all, the machine has $total_kb kB"
awk -v p="$ram" -v m="$mb" -v g="$gb" 'BEGIN { d = p - m / (g * 1024) * 100; exit !(d < 0.02 && d > -0.02) }' ||
    fail "RAM row says $ram %, the allocation row $mb MB of $gb GB"
