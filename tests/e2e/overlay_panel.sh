#!/usr/bin/env bash
# F6 in debug mode: the statistics panel in the lower right corner, with its bars, graph and
# texts; its CPU figures agree with what top sees of the process over the same seconds, divided by
# the number of processors; a second F6 hides it.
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
cores=$(nproc)

# measure: top over two seconds, then the panel at once, whose graph's last ten samples (about two
# seconds) cover nearly the same time. On a busy machine the game's share can swing between the two
# windows, so a few rounds are allowed for one that agrees; every round is printed.
measure() {
    top_cpu=$(top -b -d 2 -n 2 -p "$pid" | awk -v p="$pid" '$1 == p { v = $9 } END { print v }')
    screenshot "$WORK/panel.png"
    rss_kb=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")
    total_kb=$(awk '/^MemTotal:/ { print $2 }' /proc/meminfo)
    # The CPU bar's end gives the usage of the last measurement: end = 640 - 258 + 1.945 c.
    bar_end=$(convert "$WORK/panel.png" -crop 220x5+1010+630 +repage -depth 8 txt:- |
        awk -F'[(),:]' 'NR > 1 && $4 > 200 && $5 < 60 && $6 > 110 && $6 < 200 { if ($1 > m) m = $1 } END { print m + 1010 + 1 }')
    bar_cpu=$(awk -v e="$bar_end" 'BEGIN { printf "%.1f", (e - 640 - 382) / 1.945 }')
    # The graph's last ten samples at value v: y = 610 - v / 2 on the screen.
    graph_cpu=$(convert "$WORK/panel.png" -crop 18x58+1201+555 +repage -depth 8 txt:- |
        awk -F'[(),:]' 'NR > 1 && $4 > 200 && $5 < 60 && $6 > 110 && $6 < 200 { s += (610 - (555 + $2 + 0.5)) * 2; n++ }
            END { if (n) printf "%.1f", s / n; else print "none" }')
    expected=$(awk -v t="$top_cpu" -v c="$cores" 'BEGIN { printf "%.1f", t / c }')
    echo "top: ${top_cpu}% of one core, $cores cores: $expected%; panel bar: $bar_cpu%, graph (last 2 s): $graph_cpu%"
    [ "$graph_cpu" != none ] &&
        awk -v g="$graph_cpu" -v e="$expected" 'BEGIN { d = g - e; if (d < 0) d = -d; exit !(d <= 10) }'
}
agreed=0
for _ in 1 2 3 4 5; do
    if measure; then agreed=1; break; fi
done
keep_screenshot "$WORK/panel.png" overlay_panel.png

# Frame-count box outline (left edge x 380, y 176..186), graph box (y 198..252), CPU box (267..277).
expect_colour "$WORK/panel.png" 1018 538 5 7 0 186 186 5 "frame-count box outline"
expect_colour "$WORK/panel.png" 1018 570 5 30 0 186 186 20 "graph box outline"
expect_colour "$WORK/panel.png" 1018 629 5 7 0 186 186 5 "CPU box outline"
# Tick for 200 frames at x 640 - 103.14.
expect_colour "$WORK/panel.png" 1175 537 4 8 0 186 186 5 "200-frame tick"
# The frame-count bar's colour depends on the rate; it has one along its row.
bar=$(convert "$WORK/panel.png" -crop 1x1+1022+541 +repage -depth 8 txt:- | awk -F'[(),:]' 'NR == 2 { print $4 "," $5 "," $6 }')
[ "$bar" != "0,0,0" ] || fail "no frame-count bar"
# Texts in white, Consolas 10: entity count, frame rate, CPU, RAM, allocation rows.
for y in 506 520 642 656 670; do
    expect_colour "$WORK/panel.png" 1020 "$y" 180 12 235 235 235 15 "text row at y $y"
done
echo "resident set: $((rss_kb / 1024)) MB ($rss_kb kB); total memory: $total_kb kB"
[ "$graph_cpu" != none ] || fail "no CPU graph line in its last two seconds"
[ "$agreed" = 1 ] || fail "CPU graph $graph_cpu% against top's $expected%"
awk -v b="$bar_cpu" 'BEGIN { exit !(b >= 0 && b <= 100) }' || fail "CPU bar at $bar_cpu%"

send_key F6
panel_gone() { [ "$(count_colour "$WORK/after.png" 1016 530 210 110 0 186 186)" = 0 ]; }
wait_screen_condition 60 "$WORK/after.png" panel_gone || true
expect_no_colour "$WORK/after.png" 1016 530 210 110 0 186 186 "teal frame after the second F6"
closes_cleanly "$WINDOW" 30
