#!/usr/bin/env bash
# Peak resident memory of the game for F12 pressed ten times quickly at a large device resolution:
#   DISPLAY=:N tools/bench_snapshot_memory.sh [RESOLUTION [PRESSES [HOLD_SECONDS]]]   (from the project folder)
# Prints the game's resident and peak memory before the presses, its peak after every save was
# written or refused, the frame's pixels, and how the presses were answered. Needs build/release/korvel.
set -euo pipefail
side=${1:-8192}
presses=${2:-10}
hold=${3:-0.5}
project=$(pwd)
work=$(mktemp -d /tmp/korvel-snapshot-memory.XXXXXX)
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
cp -r "$project/Shaders" "$project/Models" "$work/"
printf '[display]\nWindowWidth=1280\nWindowHeight=720\nResolutionX=%s\nResolutionY=%s\nVSync=0\n[game]\nDebug=1\n' \
    "$side" "$side" >"$work/config.ini"
cd "$work"
KORVEL_MESSAGE_BOXES=stderr "$project/build/release/korvel" >/dev/null 2>&1 &
pid=$!
kb() { awk -v k="$1:" '$1 == k { print $2 }' "/proc/$pid/status"; }
for _ in $(seq 600); do grep -q "Entering main loop" log.txt 2>/dev/null && break; sleep 0.1; done
window=""
for _ in $(seq 600); do
    window=$(xdotool search --pid "$pid" 2>/dev/null | head -n 1) && [ -n "$window" ] && break
    sleep 0.1
done
sleep 3 # a few frames
before_rss=$(kb VmRSS)
before_peak=$(kb VmHWM)
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus "$window" || true
start=$(date +%s.%N)
for _ in $(seq "$presses"); do
    xdotool keydown --window "$window" F12
    sleep "$hold"
    xdotool keyup --window "$window" F12
    sleep "$hold"
done
answered() { grep -cE "Snapshot saved to|Could not save snapshot" log.txt || true; }
for _ in $(seq 6000); do
    [ "$(answered)" -ge "$presses" ] && [ "$(grep -c 'Snapshot saved to' log.txt)" -ge 1 ] && break
    sleep 0.1
done
sleep 1
end=$(date +%s.%N)
after_peak=$(kb VmHWM)
frame_mb=$(echo "$side * $side * 4 / 1048576" | bc)
echo "resolution ${side}x${side}: one frame ${frame_mb} MB"
echo "before the presses: resident $((before_rss / 1024)) MB, peak $((before_peak / 1024)) MB"
echo "after $presses presses (${hold}s held, ${hold}s apart), every save done: peak $((after_peak / 1024)) MB" \
    "= running game + $(((after_peak - before_rss) / 1024)) MB ($(echo "scale=2; ($after_peak - $before_rss) / 1024 / $frame_mb" | bc) frames)"
echo "answers: $(grep -c 'Snapshot saved to' log.txt) saved, $(grep -c 'Could not save snapshot' log.txt) refused" \
    "($(grep -o 'Could not save snapshot: .*' log.txt | sort | uniq -c | tr '\n' ';'))" \
    "in $(echo "$end - $start" | bc | cut -c1-5) s"
ls Screenshots | wc -l | xargs echo "files in Screenshots/:"
