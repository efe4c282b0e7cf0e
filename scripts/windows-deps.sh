#!/usr/bin/env bash
# Builds the libraries the Windows program links, for mingw-w64, into <prefix> (the Windows build
# folder's deps/), once: Bullet's core libraries from Debian's own source package of the version the
# Linux build links, and GoogleTest from the source Debian's googletest package ships. zlib comes
# from libz-mingw-w64-dev. Run again, it does nothing once <prefix>/.done names the same versions.
# Usage: scripts/windows-deps.sh <prefix> <toolchain file>
set -euo pipefail

prefix=${1:?usage: windows-deps.sh <prefix> <toolchain file>}
toolchain=${2:?usage: windows-deps.sh <prefix> <toolchain file>}
mkdir -p "$prefix"
prefix=$(cd "$prefix" && pwd)

# The Bullet the Linux build links (libbullet-dev), e.g. 3.24+dfsg-2.
bullet_version=$(dpkg-query -W -f='${Version}' libbullet-dev 2>/dev/null || true)
[ -n "$bullet_version" ] || { echo "windows-deps: libbullet-dev is not installed" >&2; exit 1; }
gtest_version=$(dpkg-query -W -f='${Version}' googletest 2>/dev/null || true)
[ -d /usr/src/googletest ] || { echo "windows-deps: /usr/src/googletest is missing (googletest)" >&2; exit 1; }
stamp="bullet $bullet_version googletest $gtest_version"
if [ -f "$prefix/.done" ] && [ "$(cat "$prefix/.done")" = "$stamp" ]; then
    exit 0
fi
rm -f "$prefix/.done"
jobs=$(nproc 2>/dev/null || echo 2)

# ---- Bullet as Debian builds it (single precision, -O2), core libraries only: Debian's source package,
# fetched through a private apt configuration that adds source lines for the machine's own Debian
# archive (the entries its apt sources sign with Debian's archive keyring); the machine's apt sources
# stay as they are.
src="$prefix/src"
if [ ! -f "$src/bullet.ok" ] || [ "$(cat "$src/bullet.ok")" != "$bullet_version" ]; then
    rm -rf "$src" && mkdir -p "$src"
    apt_dir="$prefix/apt"
    rm -rf "$apt_dir" && mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/parts"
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
    echo "windows-deps: fetching Debian's bullet $bullet_version source"
    apt-get "${apt_opts[@]}" -qq update
    (cd "$src" && apt-get "${apt_opts[@]}" -qq source "bullet=$bullet_version" >/dev/null)
    rm -rf "$apt_dir"
    echo "$bullet_version" > "$src/bullet.ok"
fi
bullet_src=$(find "$src" -mindepth 1 -maxdepth 1 -type d -name 'bullet-*' | head -n1)
[ -n "$bullet_src" ] || { echo "windows-deps: no bullet source in $src" >&2; exit 1; }

echo "windows-deps: building Bullet for mingw-w64"
cmake -S "$bullet_src" -B "$prefix/build/bullet" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" -DUSE_DOUBLE_PRECISION=OFF \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_OpenGL=ON \
    -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_EXTRAS=OFF \
    -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF \
    -DINSTALL_LIBS=ON -DUSE_GLUT=OFF -DUSE_GRAPHICAL_BENCHMARK=OFF \
    -DCMAKE_POLICY_DEFAULT_CMP0077=NEW >/dev/null
cmake --build "$prefix/build/bullet" -j"$jobs" --target BulletDynamics BulletCollision LinearMath >/dev/null
mkdir -p "$prefix/lib" "$prefix/include/bullet"
for lib in BulletDynamics BulletCollision LinearMath; do
    cp "$(find "$prefix/build/bullet" -name "lib${lib}*.a" | head -n1)" "$prefix/lib/lib$lib.a"
done
# The headers as Debian installs them (include/bullet/...).
(cd "$bullet_src/src" && find . -name '*.h' -exec cp --parents {} "$prefix/include/bullet/" \;)

echo "windows-deps: building GoogleTest for mingw-w64"
cmake -S /usr/src/googletest -B "$prefix/build/googletest" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
    -Dgtest_disable_pthreads=OFF >/dev/null
cmake --build "$prefix/build/googletest" -j"$jobs" >/dev/null
cmake --install "$prefix/build/googletest" >/dev/null

rm -rf "$prefix/build"
echo "$stamp" > "$prefix/.done"
echo "windows-deps: done ($stamp)"
