#!/usr/bin/env bash
# The system's code reaches outside input only through the journal (platform/journal/journal.h), so
# that a replay meets what the recording met: no direct call of the message queue, raw input, pads,
# clocks, settings files, load figures or the time of day in src/app, console, diagnostics,
# graphics, input or world. Fails naming each direct call.
# Usage: tests/check_outside_input.sh [project folder]
set -euo pipefail
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
cd "$root"

# The outside-input operations, as called names (Journal* names are others).
calls='PeekMessageW?|GetMessageW?|GetRawInputData|GetRawInputBuffer|XInputGetState|ClockMilliseconds'
calls+='|GetTickCount(64)?|QueryPerformanceCounter|timeGetTime|clock|time|GetPrivateProfile[A-Za-z]*'
calls+='|GetSystemTimes|GetProcessTimes|GlobalMemoryStatusEx|GetProcessMemoryInfo|GetProcessWorkingSet'
calls+='|GetLocalTime|GetSystemTime(AsFileTime)?|localtime(_r|_s)?|gmtime(_r|_s)?|LocalTime|WallClockSeconds'
clocks='steady_clock|system_clock|high_resolution_clock|file_clock|utc_clock'

# The direct calls that stay, each with why: "file:name".
allowed=(
    # The live() of JournalSystemTimes / JournalProcessTimes: the journal records what they return.
    src/diagnostics/perf_monitor.cpp:GetSystemTimes
    src/diagnostics/perf_monitor.cpp:GetProcessTimes
    # log.txt's time stamps: written out, never read back by the run.
    src/diagnostics/log.cpp:WallClockSeconds
    src/diagnostics/log.cpp:LocalTime
    # The snapshot's name: the journaled wall time (JournalWallTime), shown as local time.
    src/graphics/snapshot.cpp:LocalTime
    # The memory figure of the start-up report: logged and shown, never steers the run (and not in
    # recorded journals, which must keep replaying).
    src/graphics/hardware.cpp:GlobalMemoryStatusEx
)

found=0
while IFS= read -r -d '' file; do
    # Comments and string literals say nothing about calls: blank them, keeping the line numbers.
    while IFS=: read -r line name; do
        [ -n "$name" ] || continue
        allow=0
        for entry in "${allowed[@]}"; do
            [ "$entry" = "$file:$name" ] && allow=1
        done
        if [ "$allow" -eq 0 ]; then
            echo "check_outside_input: $file:$line calls $name directly; go through the journal's Journal* call" >&2
            found=1
        fi
    done < <(perl -0777 -pe '
            s{//[^\n]*}{}g;
            s{/\*.*?\*/}{ my $c = $&; $c =~ s/[^\n]//g; $c }gse;
            s{"(?:\\.|[^"\\\n])*"}{""}g;
            s{'"'"'(?:\\.|[^'"'"'\\\n])+'"'"'}{0}g;
        ' "$file" |
        perl -ne '
            while (/(?<![\w.>:])(?:std::)?('"$calls"')\s*\(/g) { print "$.:$1\n" }
            while (/\b('"$clocks"')\b/g) { print "$.:$1\n" }
        ')
done < <(find src/app src/console src/diagnostics src/graphics src/input src/world -name '*.cpp' -print0 -o -name '*.h' -print0 | sort -z)

if [ "$found" -ne 0 ]; then
    exit 1
fi
echo "check_outside_input: the system reaches outside input only through the journal"
