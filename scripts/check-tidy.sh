#!/usr/bin/env bash
# clang-tidy (.clang-tidy: the bug-prone and performance checks) over every source in src/, with the
# compile commands of a configured build (default build/release). Fails on any finding.
# Usage: scripts/check-tidy.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
command -v run-clang-tidy >/dev/null || { echo "check-tidy: clang-tidy is not installed" >&2; exit 2; }
[ -f "$build/compile_commands.json" ] || { echo "check-tidy: no $build/compile_commands.json (configure first)" >&2; exit 2; }
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
out=$(mktemp)
trap 'rm -f "$out"' EXIT
status=0
run-clang-tidy -p "$build" -j "$jobs" -quiet "$PWD/src/" >"$out" 2>&1 || status=$?
if [ "$status" -ne 0 ] || grep -q 'warning:\|error:' "$out"; then
    grep -E 'warning:|error:' "$out" | sed 's/\x1b\[[0-9;]*m//g' | sort -u >&2
    echo "check-tidy: findings above (fix them, or disable a check in .clang-tidy with its reason)" >&2
    exit 1
fi
echo "check-tidy: src/ is clean"
