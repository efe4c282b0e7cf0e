#!/usr/bin/env bash
# Builds the FBX reader's libFuzzer target with clang in build/fuzz and runs it for a bounded time
# (FUZZ_SECONDS, default 60) over a seed corpus made of the FBX fixtures and Models/chara.fbx.
# Exits non-zero when the fuzzer finds a crash, a leak or undefined behaviour.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$root/build/fuzz"
seconds="${FUZZ_SECONDS:-60}"
cmake -S "$root/tests/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
corpus="$build/corpus"
mkdir -p "$corpus"
cp "$root"/tests/fixtures/fbx/*.fbx "$root/Models/chara.fbx" "$corpus/"
cd "$build"
# New inputs the fuzzer finds stay in build/fuzz/corpus for the next run; findings go to build/fuzz.
set +e
"$build/fbx_reader_fuzz" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$build/" "$corpus" 2>&1 | tail -n 15
status=${PIPESTATUS[0]}
[ "$status" -eq 0 ] && echo "fuzz: no findings in ${seconds}s" || echo "fuzz: FAILED (see $build for the crashing input)"
exit "$status"
