#!/usr/bin/env bash
# Installs what is missing, builds Korvel and starts it from the project folder.
set -euo pipefail
cd "$(dirname "$0")"
if [ "${1:-}" = web ]; then
    # The browser version: built into build/web/ and served on this machine only, until Ctrl+C.
    scripts/install-deps.sh web
    cmake --preset web >/dev/null
    cmake --build --preset web -j"$(nproc)" --target korvel korvel_page
    echo "Open this address in a browser (Ctrl+C stops the server):"
    exec node tools/web/serve.mjs build/web korvel.html
fi
scripts/install-deps.sh build run
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)" --target korvel
bin="$PWD/build/release/korvel"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec "$bin" "$@"
fi

# No display: run the game on a private Xvfb display until it has drawn its scene, and keep a
# screenshot of its window.
echo "No display found (DISPLAY and WAYLAND_DISPLAY are unset): running Korvel on a private Xvfb display until it draws."
display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
shot=$(mktemp --suffix=.png)
trap 'kill "$game" 2>/dev/null || true; kill "$xvfb" 2>/dev/null || true; rm -f "$shot"' EXIT
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
DISPLAY="$display" KORVEL_MESSAGE_BOXES=stderr "$bin" &
game=$!
# Polls (a minute at most, for a slow machine) for the game's window, then for its scene: a window
# not drawn yet shows one colour (black, or the sky it is cleared to), the scene several.
window=
saved=
for _ in $(seq 600); do
    kill -0 "$game" 2>/dev/null || break
    if [ -z "$window" ]; then
        info=$(DISPLAY="$display" xwininfo -name Korvel 2>/dev/null || true)
        if grep -q 'Map State: IsViewable' <<<"$info"; then window=$(awk '/Window id:/ {print $4; exit}' <<<"$info"); fi
    fi
    if [ -n "$window" ] && DISPLAY="$display" import -window "$window" "$shot" 2>/dev/null &&
        [ "$(convert "$shot" -format %k info: 2>/dev/null || echo 0)" -ge 3 ]; then
        cp "$shot" screenshot.png
        saved=1
        break
    fi
    sleep 0.1
done
if [ -n "$saved" ]; then
    echo "Saved a screenshot of the game's window to $PWD/screenshot.png"
else
    echo "The game drew no scene within a minute (see log.txt): no screenshot" >&2
fi
kill -TERM "$game" 2>/dev/null || true
wait "$game" 2>/dev/null || true
[ -n "$saved" ]
