#!/usr/bin/env bash
# The folder a Windows user unzips: korvel-windows.zip (the package target) holds korvel.exe and
# nothing it needs beside it but config.ini, README.txt and every file of Shaders/ and Models/, and
# carries its icon, version information and manifest; unzipped into a folder of its own and started
# there with its shipped settings, the game draws its scene and ends cleanly when closed.
# Usage: windows_package.sh <program that starts korvel.exe> <project folder>; KORVEL_WINDOWS_BUILD:
# the Windows build folder; KORVEL_LINUX_BUILD: the Linux build folder (its close_window helper).
helpers="$2/tests/e2e/helpers"
source "$helpers/lib.sh" "$@"
source "$2/tests/windows/wine_lib.sh"
BIN_DIR=${KORVEL_LINUX_BUILD:?the Linux build folder, for close_window}
zip=${KORVEL_WINDOWS_BUILD:?the Windows build folder}/korvel-windows.zip

[ -f "$zip" ] || fail "no $zip: the package target was not built"
unzip -q "$zip" -d "$WORK/unzipped" || fail "$zip does not unzip"
folder=$WORK/unzipped/korvel-windows
[ -d "$folder" ] || fail "$zip holds no folder korvel-windows"
# The whole listing: the program, its settings and read-me, and every file of the project's Shaders/ and
# Models/, nothing more.
listing=$(cd "$folder" && find . -type f | sort)
expected=$({ printf '%s\n' ./korvel.exe ./config.ini ./README.txt; (cd "$2" && find ./Shaders ./Models -type f); } | sort)
[ "$listing" = "$expected" ] ||
    fail "the package's files differ from the project's (< project, > package):"$'\n'"$(diff <(echo "$expected") <(echo "$listing"))"
# -static: the program imports only DLLs that Windows 10 itself ships (XInput 1.4, not the 1.3 of the
# old DirectX runtime).
imports=$(x86_64-w64-mingw32-objdump -p "$folder/korvel.exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z')
[ -n "$imports" ] || fail "korvel.exe imports nothing: not a Windows program?"
for dll in $imports; do
    case $dll in
        kernel32.dll | user32.dll | gdi32.dll | shell32.dll | shlwapi.dll | ole32.dll | msvcrt.dll | d3d11.dll | \
            dxgi.dll | d3dcompiler_47.dll | dwrite.dll | xinput1_4.dll) ;;
        *) fail "korvel.exe needs $dll, which Windows does not ship" ;;
    esac
done
# A Windows program as Windows expects one: version information for the file's properties, and a
# manifest (per-monitor DPI aware, Windows 10 and 11, common controls 6).
exe=$folder/korvel.exe
for text in "Korvel, a physics playground" "ProductName" "FileVersion" "0.1.0"; do
    strings -el "$exe" | grep -qxF "$text" || fail "korvel.exe's version information lacks '$text'"
done
manifest=$(strings "$exe" | tr -d '\r' | sed -n '/<assembly /,/<\/assembly>/p')
for text in 'PerMonitorV2, PerMonitor' '{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}' 'Microsoft.Windows.Common-Controls' \
    'version="6.0.0.0"'; do
    grep -qF -- "$text" <<<"$manifest" || fail "korvel.exe's manifest lacks $text"
done
# The game started in the unzipped folder itself, as a user does: its files become the scratch folder.
mv "$folder"/* "$WORK"/
wine_program "$WORK/unzipped/start" "$WORK/korvel.exe"
KORVEL_BIN=$WORK/unzipped/start
start_and_wait_window 600
wait_drawn
wait_log "Loaded FBX scene from file 'chara.fbx'" 60
# The icon reaches the window (Wine gives it to X as _NET_WM_ICON: the caption and the taskbar).
icon=$(xprop -id "$WINDOW" _NET_WM_ICON 2>/dev/null | grep -o 'Icon ([0-9]* x [0-9]*)' | sort -u | tr '\n' ' ')
[[ "$icon" == *"Icon (32 x 32)"* ]] || fail "the window shows no program icon: ${icon:-none}"
echo "the window's icon: $icon"
closes_cleanly "$WINDOW" 120
closing_lines_ok
echo "windows_package: ok ($(du -k "$zip" | cut -f1) kB zip, started from the unzipped folder)"
