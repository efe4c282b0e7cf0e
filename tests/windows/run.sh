#!/usr/bin/env bash
# The Windows program under Wine: cross-compiles it (the windows preset), then runs on a private Xvfb
# display the unit tests (korvel_unit_tests.exe) and the end-to-end checks of korvel.exe in
# tests/windows/e2e/. The Wine prefix is kept in build/windows/wineprefix and reused.
# Usage: tests/windows/run.sh [Linux build folder: its korvel and close_window, for comparisons]
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
linux_build=$(cd "${1:-$src/build/release}" && pwd)
build=$src/build/windows
jobs=${KORVEL_JOBS:-2}

cd "$src"
cmake --preset windows >/dev/null
cmake --build --preset windows -j"$jobs"
# The zip a Windows user unzips (build/windows/korvel-windows.zip), checked by windows_package.sh.
cmake --build --preset windows --target package

export WINEPREFIX=$build/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset WINELOADERNOEXEC
# A display of our own: Wine's windows never meet the Linux tests' or another run's. The checks below
# run one at a time on it (the Wine server serves this one display).
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$display_file" >/dev/null 2>&1 &
xvfb=$!
finish() {
    wineserver -k 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
    rm -f "$display_file"
}
trap finish EXIT
for _ in $(seq 300); do [ -s "$display_file" ] && break; sleep 0.1; done
[ -s "$display_file" ] || { echo "windows tests: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$display_file")" KORVEL_E2E_SHARED_DISPLAY=1
for _ in $(seq 300); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "windows tests: making the Wine prefix"
    timeout 300 wineboot -i >/dev/null 2>&1 || true
fi
# Wine's X input method composes a dead key (the key left of 1 on a German layout) with the next key
# before any Windows program is told of either: both presses are lost. Windows has no such step, and
# the checks of keys by position need the presses: Wine's own setting turns its input method off.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v UseXIM /d N /f </dev/null >/dev/null 2>&1 || true
# One server for the whole run: each start of the game is faster. Right after a new prefix the server
# wineboot started may still be running, and a second one refuses to start: that one serves.
wineserver -p 60 2>/dev/null || true

# Wine's services (started with the first program) keep the standard streams they were given: give
# them none of ours, or a pipe reading a program's output never ends.
timeout 300 wineboot </dev/null >/dev/null 2>&1 || true

failed=0
# run_wine SECONDS PROGRAM [ARGS...]: runs a Windows program from the project folder, its output
# through a file (no pipe for Wine's services to hold open), and shows the output.
run_wine() {
    local seconds=$1 out status=0
    shift
    out=$(mktemp)
    (cd "$src" && timeout "$seconds" wine "$@" </dev/null >"$out" 2>&1) || status=$?
    tr -d '\r' <"$out"
    rm -f "$out"
    return "$status"
}

echo "== korvel_unit_tests.exe under Wine"
# The fixtures are found through KORVEL_SOURCE_DIR: the tests change folders, so a relative default
# would not do.
KORVEL_SOURCE_DIR=$src run_wine 900 "$build/korvel_unit_tests.exe" --gtest_brief=1 || failed=1

echo "== font_wrapper_check.exe under Wine"
run_wine 600 "$build/font_wrapper_check.exe" || failed=1

# The game as the end-to-end helpers start it: one program, run in the scratch folder.
source "$src/tests/windows/wine_program.sh"
wine_program "$build/korvel-wine" "$build/korvel.exe"
export KORVEL_LINUX_BUILD=$linux_build KORVEL_WINDOWS_BUILD=$build
for script in "$src"/tests/windows/e2e/*.sh; do
    name=$(basename "$script" .sh)
    echo "== windows e2e: $name"
    if timeout 900 bash "$script" "$build/korvel-wine" "$src"; then
        echo "== windows e2e: $name passed"
    else
        echo "== windows e2e: $name FAILED"
        failed=1
    fi
done
exit "$failed"
