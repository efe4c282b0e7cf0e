#!/usr/bin/env bash
# korvel.exe under Wine against the Linux build: log.txt holds the same lines apart from the time
# stamps, the hardware lines ("> ...") and the fonts found; a missing shader file gives the message
# box text on standard error (KORVEL_MESSAGE_BOXES=stderr), the file's full path in log.txt, and a
# non-zero exit code.
# Usage: windows_log_and_failures.sh <program that starts korvel.exe> <project folder>;
# KORVEL_LINUX_BUILD: the Linux build folder (its korvel and close_window).
helpers="$2/tests/e2e/helpers"
source "$helpers/lib.sh" "$@"
source "$2/tests/windows/wine_lib.sh"
BIN_DIR=${KORVEL_LINUX_BUILD:?the Linux build folder}
config='[display]
WindowWidth=640
WindowHeight=360
ResolutionX=640
ResolutionY=360
WindowX=0
WindowY=0
Borderless=1
[game]
Debug=0'

# normalised FILE: the lines without stamps, hardware and font lines.
normalised() {
    sed -E 's/^\[[0-2][0-9]:[0-5][0-9]:[0-5][0-9]\] //; s/^> .*/> (hardware)/; /^Font "/d' "$1"
}
run_and_close() {
    prepare_game "$config"
    start_and_wait_window 600
    wait_log "Loaded FBX scene from file 'chara.fbx'" 60
    wait_drawn
    closes_cleanly "$WINDOW" 60
}
run_and_close
normalised "$WORK/log.txt" > "$WORK/windows.txt"
windows_bin=$KORVEL_BIN
KORVEL_BIN=$KORVEL_LINUX_BUILD/korvel
run_and_close
normalised "$WORK/log.txt" > "$WORK/linux.txt"
KORVEL_BIN=$windows_bin
diff -u "$WORK/linux.txt" "$WORK/windows.txt" >&2 || fail "log.txt differs from the Linux build's"
echo "log.txt: $(wc -l < "$WORK/windows.txt") lines as on Linux"

# A missing shader file: the shader stage's message box, on standard error, and exit code 1.
prepare_game "$config"
rm "$WORK/Shaders/main.hlsl"
start_game 600
wait_exit 120
[ "$EXIT_CODE" != 0 ] || fail "a missing shader file exited with 0"
tr -d '\r' < "$WORK/stderr.txt" > "$WORK/stderr-lf.txt"
grep -qxF "message box [Error]: Shaders initialization failed! Program will now terminate." "$WORK/stderr-lf.txt" ||
    fail "no shader message box on stderr: $(cat "$WORK/stderr.txt")"
# The log names the file it looked for by its full path (a game started from another folder).
windows_work=Z:$(printf '%s' "$WORK" | tr / '\\')
tr -d '\r' < "$WORK/log.txt" > "$WORK/log-lf.txt"
grep -qF "Loading shaders...File '$windows_work\Shaders\main.hlsl' cannot be opened!" "$WORK/log-lf.txt" ||
    fail "the log does not name $windows_work\Shaders\main.hlsl: $(grep 'shaders' "$WORK/log-lf.txt")"
echo "missing shader: message box on stderr, exit code $EXIT_CODE, the log names $windows_work\Shaders\main.hlsl"
echo "windows_log_and_failures: ok"
