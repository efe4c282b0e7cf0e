#!/usr/bin/env bash
# Installs what is missing, builds Korvel (normal and sanitizer builds, and the Windows program) and runs
# every test.
# The GPU and end-to-end tests run on a private Xvfb display; the Windows tests under Wine on another. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh build run test windows

jobs=$(nproc)
display=":$((100 + RANDOM % 100))"
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 100); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
export DISPLAY="$display"
export KORVEL_MESSAGE_BOXES=stderr

# A compiler cache makes the second and later runs on a machine quick; a fresh machine builds in full.
if command -v ccache >/dev/null; then
    export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
    export CCACHE_BASEDIR="$PWD"
fi

status=0
echo "=== format"
scripts/check-format.sh || status=1

run_suite() {
    local preset=$1
    echo "=== $preset build"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j"$jobs"
    echo "=== $preset tests"
    (cd "build/$preset" && ctest --output-on-failure --timeout 600) || status=1
}

run_suite release
# Mesa's own allocations are not ours to chase: leak checking stays on for the unit tests only.
ASAN_OPTIONS="detect_leaks=0:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" run_suite asan

# The Windows program, cross-compiled and run under Wine on a display of its own.
echo "=== windows build and tests (Wine)"
tests/windows/run.sh build/release || status=1
tests/web/run.sh || status=1

if [ -x tests/fuzz/run.sh ]; then
    echo "=== fuzzing"
    tests/fuzz/run.sh || status=1
fi

if [ "$status" -ne 0 ]; then
    echo "test.sh: FAILED"
else
    echo "test.sh: all tests passed"
fi
exit "$status"
