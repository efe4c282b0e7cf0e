#!/usr/bin/env bash
# Installs the Debian packages Korvel needs, only when some are missing.
# Usage: scripts/install-deps.sh [build] [run] [test] [windows] [web]
set -euo pipefail

build_pkgs=(cmake g++ make pkg-config libsdl2-dev libbullet-dev libepoxy-dev libfreetype-dev libharfbuzz-dev
    libfontconfig-dev fonts-liberation2 fonts-dejavu-core libshaderc-dev glslang-dev libspirv-cross-c-shared-dev
    zlib1g-dev libx11-dev libxdamage-dev libgtest-dev libgmock-dev)
run_pkgs=(libgl1-mesa-dri libdecor-0-plugin-1-cairo xvfb x11-utils imagemagick)
# The Windows program: cross-compiler, Wine to run it, zlib for mingw; googletest (its source) and
# dpkg-dev (apt-get source) for the libraries scripts/windows-deps.sh builds.
windows_pkgs=(mingw-w64 g++-mingw-w64-x86-64-posix wine wine64 libz-mingw-w64-dev googletest dpkg-dev libbullet-dev
    cmake xvfb xdotool x11-utils imagemagick unzip)
# The browser build: Debian's emscripten and chromium (headless, for the tests), node and npm for the
# test driver; dpkg-dev (apt-get source) and the -dev packages whose versions pick the sources
# scripts/web-deps.sh builds for wasm; the two fonts the page packs.
web_pkgs=(emscripten chromium nodejs dpkg-dev cmake make googletest libsdl2-dev libbullet-dev zlib1g-dev
    libfreetype-dev libharfbuzz-dev glslang-dev libspirv-cross-c-shared-dev fonts-liberation2 fonts-dejavu-core
    python3)
test_pkgs=(clang-format clang-tidy xvfb xdotool x11-utils x11-xkb-utils x11-xserver-utils imagemagick assimp-utils clang libclang-rt-14-dev openbox weston ccache)

wanted=()
for group in "${@:-build run}"; do
    case "$group" in
        build) wanted+=("${build_pkgs[@]}") ;;
        run) wanted+=("${run_pkgs[@]}") ;;
        test) wanted+=("${test_pkgs[@]}") ;;
        windows) wanted+=("${windows_pkgs[@]}") ;;
        web) wanted+=("${web_pkgs[@]}")
            # A node that ships its own npm (nodesource's) conflicts with Debian's npm package.
            command -v npm >/dev/null || wanted+=(npm) ;;
        *) echo "install-deps: unknown group '$group'" >&2; exit 2 ;;
    esac
done

missing=()
for p in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "install-deps: not root and no sudo; install: ${missing[*]}" >&2; exit 1; }
    sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
# Deduplicate while keeping order.
mapfile -t missing < <(printf '%s\n' "${missing[@]}" | awk '!seen[$0]++')
"${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
