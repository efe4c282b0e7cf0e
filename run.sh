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

# No display: show a few seconds of the game on a private Xvfb display and keep a screenshot.
echo "No display found (DISPLAY and WAYLAND_DISPLAY are unset): running Korvel on a private Xvfb display for a few seconds."
display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$game" 2>/dev/null || true; kill "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
DISPLAY="$display" KORVEL_MESSAGE_BOXES=stderr "$bin" &
game=$!
sleep 6
DISPLAY="$display" import -window root screenshot.png && echo "Saved a screenshot of the game to $PWD/screenshot.png"
kill -TERM "$game" 2>/dev/null || true
wait "$game" 2>/dev/null || true
