#!/usr/bin/env bash
# Installs what is missing, builds Korvel (normal and sanitizer builds, and the Windows program) and runs
# every test. Each suite runs its tests side by side (ctest -j, one per core); the suites that share
# nothing with them (the Windows program under Wine on its own display, the fuzzers) run beside them.
# The GPU tests run on a private Xvfb display; each end-to-end script starts its own. Exits non-zero on
# any failure.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh build run test windows

jobs=$(nproc)
logs=$(mktemp -d /tmp/korvel-test.XXXXXX)
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$logs/display" >/dev/null 2>&1 &
xvfb=$!
side_pids=()
finish() {
    local pid
    for pid in "${side_pids[@]}"; do kill -- "-$pid" 2>/dev/null || true; done
    kill "$xvfb" 2>/dev/null || true
    rm -rf "$logs"
}
trap finish EXIT
for _ in $(seq 300); do [ -s "$logs/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n 1 "$logs/display")"
for _ in $(seq 300); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
export KORVEL_MESSAGE_BOXES=stderr

# A compiler cache makes the second and later runs on a machine quick, in this clone or another; a fresh
# machine builds in full. The folder is left out of the cache's keys (the objects' debug information then
# names the folder that first built them).
if command -v ccache >/dev/null; then
    export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
    export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
fi

status=0
echo "=== format"
scripts/check-format.sh || status=1

# side_suite NAME COMMAND...: runs a suite in the background (in a process group of its own, so that an
# interrupted run ends it whole), its output kept for the end; await_side_suites prints each and its result.
side_names=()
side_suite() {
    local name=$1
    shift
    echo "=== $name: started beside the others"
    set -m
    "$@" >"$logs/$name.log" 2>&1 &
    set +m
    side_pids+=($!)
    side_names+=("$name")
}
await_side_suites() {
    local i
    for i in "${!side_pids[@]}"; do
        local result=0
        wait "${side_pids[$i]}" || result=$?
        echo "=== ${side_names[$i]}"
        cat "$logs/${side_names[$i]}.log"
        if [ "$result" -ne 0 ]; then
            echo "=== ${side_names[$i]}: FAILED (exit $result)"
            status=1
        fi
    done
}

build_suite() {
    echo "=== $1 build"
    cmake --preset "$1" >/dev/null
    cmake --build --preset "$1" -j"$jobs"
}
test_suite() {
    echo "=== $1 tests"
    ctest --preset "$@" -j"$jobs" || status=1
}

build_suite release
# The suites beside the others. The Windows program, cross-compiled and run under Wine on a display of
# its own (it compares with the Linux build, so after it).
side_suite windows tests/windows/run.sh build/release
side_suite fuzzing tests/fuzz/run.sh
side_suite web tests/web/run.sh
side_suite clang-tidy scripts/check-tidy.sh build/release
# (More side suites go here, one line each.)
test_suite release
# Mesa's own allocations are not ours to chase: leaks are checked in the unit tests only (asan-unit).
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
build_suite asan
test_suite asan-unit
test_suite asan -LE unit
await_side_suites

if [ "$status" -ne 0 ]; then
    echo "test.sh: FAILED"
else
    echo "test.sh: all tests passed"
fi
exit "$status"
