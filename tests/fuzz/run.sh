#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build/fuzz and runs each for a bounded time: FUZZ_SECONDS
# (default 75) in all, two fifths for the FBX reader, a fifth each for the INI reader with the
# configuration load, for the console's command interpreter and for the journal reader. Seeds: the FBX
# fixtures and Models/chara.fbx; config.ini and tests/fuzz/seeds/ini; tests/fuzz/seeds/console;
# tests/fuzz/seeds/journal.
# Exits non-zero when a fuzzer finds a crash, a leak or undefined behaviour.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$root/build/fuzz"
total="${FUZZ_SECONDS:-75}"
cmake -S "$root/tests/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null

# New inputs a fuzzer finds stay in build/fuzz/corpus-<target> for the next run; findings go to build/fuzz.
status=0
fuzz() {
    local target=$1 seconds=$2 max_len=$3
    shift 3
    local corpus="$build/corpus-$target"
    mkdir -p "$corpus"
    [ $# -gt 0 ] && cp "$@" "$corpus/"
    local dict=()
    [ -f "$root/tests/fuzz/$target.dict" ] && dict=(-dict="$root/tests/fuzz/$target.dict")
    echo "--- $target (${seconds}s)"
    set +e
    (cd "$build" && "$build/$target" -max_total_time="$seconds" -max_len="$max_len" -rss_limit_mb=2048 \
        -timeout=10 -print_final_stats=1 -artifact_prefix="$build/$target-" "${dict[@]}" "$corpus" 2>&1 | tail -n 12)
    local result=${PIPESTATUS[0]}
    set -e
    if [ "$result" -eq 0 ]; then
        echo "fuzz: $target: no findings in ${seconds}s"
    else
        echo "fuzz: $target: FAILED (see $build for the crashing input)"
        status=1
    fi
}

fbx=$((total * 2 / 5))
ini=$(((total - fbx) / 3))
console=$(((total - fbx - ini) / 2))
journal=$((total - fbx - ini - console))
fuzz fbx_reader_fuzz "$fbx" 65536 "$root"/tests/fixtures/fbx/*.fbx "$root/Models/chara.fbx"
fuzz ini_settings_fuzz "$ini" 2048 "$root/config.ini" "$root"/tests/fuzz/seeds/ini/*
fuzz console_commands_fuzz "$console" 512 "$root"/tests/fuzz/seeds/console/*
fuzz journal_reader_fuzz "$journal" 8192 "$root"/tests/fuzz/seeds/journal/*
exit "$status"
