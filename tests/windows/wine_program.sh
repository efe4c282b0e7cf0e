# wine_program FILE EXE: writes FILE, a program that runs EXE under Wine with its words, in the
# caller's folder (start.exe's /d; Wine's drive Z: is the root), as `wine start /wait`: start.exe
# returns the program's own exit code. Run directly, the shell sometimes saw 137 for a clean exit:
# once a program's last thread is gone, wineserver ends its Linux process with SIGKILL if the
# libraries' exit handlers (Mesa's among them) are still running, which a busy machine makes likely.
wine_program() {
    cat >"$1" <<'PROGRAM'
#!/bin/sh
exec wine start /wait /b /d "Z:$(pwd | tr / '\\')" /unix "@EXE@" "$@"
PROGRAM
    sed -i "s|@EXE@|$2|" "$1"
    chmod +x "$1"
}
