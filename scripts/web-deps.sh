#!/usr/bin/env bash
# Builds the libraries the browser build links, for WebAssembly with Debian's emscripten, from Debian's
# own source packages of the versions the Linux build links: SDL2, Bullet, zlib, FreeType, HarfBuzz,
# glslang and SPIRV-Cross, and GoogleTest from the source the googletest package ships. They go into a
# cache outside the build folder, keyed by their versions and emcc's, so that a fresh clone on the same
# machine does not build them again. Prints the prefix they are in as its last line.
# Usage: scripts/web-deps.sh   (KORVEL_WEB_DEPS_CACHE overrides the cache folder)
set -euo pipefail

cache_root=${KORVEL_WEB_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/korvel/web-deps}
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

version_of() { dpkg-query -W -f='${source:Version}' "$1" 2>/dev/null || true; }
declare -A pkgs=([libsdl2]=libsdl2-dev [bullet]=libbullet-dev [zlib]=zlib1g-dev [freetype]=libfreetype-dev
    [harfbuzz]=libharfbuzz-dev [glslang]=glslang-dev [spirv-cross]=libspirv-cross-c-shared-dev)
order=(libsdl2 bullet zlib freetype harfbuzz glslang spirv-cross)
declare -A versions
stamp="emcc $(emcc --version | head -n1 | sed 's/.* \([0-9][0-9.]*\) .*/\1/')"
for src in "${order[@]}"; do
    v=$(version_of "${pkgs[$src]}")
    [ -n "$v" ] || { echo "web-deps: ${pkgs[$src]} is not installed (its version picks the source)" >&2; exit 1; }
    versions[$src]=$v
    stamp+=" $src $v"
done
[ -d /usr/src/googletest ] || { echo "web-deps: /usr/src/googletest is missing (googletest)" >&2; exit 1; }
# The recipe: raise it when the options below change, so that the cache is built again.
stamp+=" googletest $(version_of googletest) recipe 4"
key=$(printf '%s' "$stamp" | sha256sum | cut -c1-16)
prefix="$cache_root/$key"
if [ -f "$prefix/.done" ] && [ "$(cat "$prefix/.done")" = "$stamp" ]; then
    echo "$prefix"
    exit 0
fi

# Two builds of the same key at once (two clones, CI jobs) wait for each other.
mkdir -p "$cache_root"
exec 9>"$cache_root/$key.lock"
flock 9
if [ -f "$prefix/.done" ] && [ "$(cat "$prefix/.done")" = "$stamp" ]; then
    echo "$prefix"
    exit 0
fi
rm -rf "$prefix"
work="$prefix.work"
rm -rf "$work" && mkdir -p "$work/src" "$prefix/lib" "$prefix/include"
jobs=${KORVEL_JOBS:-$(($(nproc 2>/dev/null || echo 2) > 8 ? 8 : $(nproc 2>/dev/null || echo 2)))}
log() { echo "web-deps: $*" >&2; }

# ---- Debian's source packages through a private apt configuration that adds source lines for the
# machine's own Debian archive; the machine's apt sources stay as they are.
apt_dir="$work/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/parts"
: > "$apt_dir/sources.list"
if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb \(.*\)$/deb-src \1/p' /etc/apt/sources.list > "$apt_dir/sources.list"
fi
for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && grep -q 'debian-archive-keyring' "$f" || continue
    sed 's/^Types:.*/Types: deb-src/' "$f" > "$apt_dir/parts/$(basename "$f")"
done
apt_opts=(-o "Dir::Etc::sourcelist=$apt_dir/sources.list" -o "Dir::Etc::sourceparts=$apt_dir/parts"
    -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
    -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache=" -o "APT::Sandbox::User=$(id -un)"
    -o "Debug::NoLocking=1")
log "fetching Debian's sources (${order[*]})"
apt-get "${apt_opts[@]}" -qq update
for src in "${order[@]}"; do
    (cd "$work/src" && apt-get "${apt_opts[@]}" -qq --only-source source "$src=${versions[$src]}" >/dev/null 2>&1) ||
        { log "$src ${versions[$src]} is not served; taking the archive's $src"; \
          (cd "$work/src" && apt-get "${apt_opts[@]}" -qq --only-source source "$src" >/dev/null); }
done
source_dir() {
    local d
    d=$(find "$work/src" -mindepth 1 -maxdepth 1 -type d -name "$1-*" | head -n1)
    [ -n "$d" ] || { log "no $1 source in $work/src"; exit 1; }
    echo "$d"
}

emulator="$(command -v node);--no-experimental-fetch"
cmake_common=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF
    -DCMAKE_CROSSCOMPILING_EMULATOR="$emulator" -DCMAKE_POLICY_DEFAULT_CMP0077=NEW
    -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_PREFIX_PATH="$prefix")
build() {  # name source-dir [cmake options...]
    local name=$1 dir=$2
    shift 2
    log "building $name"
    emcmake cmake -S "$dir" -B "$work/build/$name" "${cmake_common[@]}" "$@" > "$work/$name.log" 2>&1 ||
        { tail -n 30 "$work/$name.log" >&2; log "$name: configure failed"; return 1; }
    cmake --build "$work/build/$name" -j"$jobs" >> "$work/$name.log" 2>&1 ||
        { tail -n 30 "$work/$name.log" >&2; log "$name: build failed"; return 1; }
    cmake --install "$work/build/$name" >> "$work/$name.log" 2>&1 ||
        { tail -n 30 "$work/$name.log" >&2; log "$name: install failed"; return 1; }
}

# SDL's configure spends minutes on single-threaded checks: it runs beside the others.
build SDL2 "$(source_dir libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF &
sdl_pid=$!

# Bullet as Debian builds it (single precision), core libraries only.
bullet_src=$(source_dir bullet)
build Bullet "$bullet_src" -DUSE_DOUBLE_PRECISION=OFF -DCMAKE_DISABLE_FIND_PACKAGE_OpenGL=ON \
    -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_EXTRAS=OFF \
    -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF -DINSTALL_LIBS=ON \
    -DUSE_GLUT=OFF -DUSE_GRAPHICAL_BENCHMARK=OFF -DBUILD_BULLET3=OFF

# zlib: its CMake build fails on Debian's source; its own configure works.
log "building zlib"
zlib_src=$(source_dir zlib)
(cd "$zlib_src" && emconfigure ./configure --static --prefix="$prefix" > "$work/zlib.log" 2>&1 &&
    emmake make -j"$jobs" libz.a >> "$work/zlib.log" 2>&1 && emmake make install >> "$work/zlib.log" 2>&1) ||
    { tail -n 30 "$work/zlib.log" >&2; log "zlib failed"; exit 1; }

# FreeType on the zlib above: without it, it compiles its own copy, whose names clash with zlib's.
build FreeType "$(source_dir freetype)" -DFT_REQUIRE_ZLIB=ON -DZLIB_LIBRARY="$prefix/lib/libz.a" \
    -DZLIB_INCLUDE_DIR="$prefix/include" -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON \
    -DFT_DISABLE_BROTLI=ON
build HarfBuzz "$(source_dir harfbuzz)" -DHB_HAVE_FREETYPE=ON -DHB_HAVE_GLIB=OFF -DHB_HAVE_ICU=OFF \
    -DHB_HAVE_GOBJECT=OFF -DHB_BUILD_SUBSET=OFF -DHB_BUILD_UTILS=OFF -DHB_BUILD_TESTS=OFF \
    -DFREETYPE_INCLUDE_DIRS="$prefix/include/freetype2" -DFREETYPE_LIBRARY="$prefix/lib/libfreetype.a" \
    -DFREETYPE_INCLUDE_DIR_ft2build="$prefix/include/freetype2" \
    -DFREETYPE_INCLUDE_DIR_freetype2="$prefix/include/freetype2"
# glslang's HLSL front end without SPIRV-Tools' optimiser (the Linux build compiles at level zero too),
# and its default resource limits, which its command-line programs (not linkable here) would bring.
glslang_src=$(source_dir glslang)
build glslang "$glslang_src" -DENABLE_OPT=OFF -DENABLE_HLSL=ON -DENABLE_GLSLANG_BINARIES=OFF \
    -DENABLE_CTEST=OFF -DBUILD_TESTING=OFF -DBUILD_EXTERNAL=OFF -DENABLE_PCH=OFF -DENABLE_SPVREMAPPER=OFF \
    -DENABLE_GLSLANG_JS=OFF
em++ -O2 -I"$glslang_src" -c "$glslang_src/StandAlone/ResourceLimits.cpp" -o "$work/ResourceLimits.o"
emar rcs "$prefix/lib/libglslang-default-resource-limits.a" "$work/ResourceLimits.o"
build SPIRV-Cross "$(source_dir spirv-cross)" -DSPIRV_CROSS_SHARED=OFF -DSPIRV_CROSS_STATIC=ON \
    -DSPIRV_CROSS_CLI=OFF -DSPIRV_CROSS_ENABLE_TESTS=OFF -DSPIRV_CROSS_ENABLE_C_API=ON \
    -DSPIRV_CROSS_ENABLE_GLSL=ON -DSPIRV_CROSS_ENABLE_HLSL=OFF -DSPIRV_CROSS_ENABLE_MSL=OFF \
    -DSPIRV_CROSS_ENABLE_CPP=OFF -DSPIRV_CROSS_ENABLE_REFLECT=OFF -DSPIRV_CROSS_ENABLE_UTIL=OFF \
    -DSPIRV_CROSS_FORCE_PIC=OFF
build GoogleTest /usr/src/googletest -Dgtest_disable_pthreads=ON

wait "$sdl_pid" || { log "SDL2 failed"; exit 1; }
# The headers as Debian installs Bullet's (include/bullet/...).
mkdir -p "$prefix/include/bullet"
(cd "$bullet_src/src" && find . -name '*.h' -exec cp --parents {} "$prefix/include/bullet/" \;)

rm -rf "$work"
echo "$stamp" > "$prefix/.done"
log "done ($stamp)"
echo "$prefix"
