#!/usr/bin/env bash
# Cross-builds the 64-bit Windows release on Debian 12 and writes
#   build-windows/quembrite-<version>-windows-x64.zip
# holding quembrite/ with quembrite.exe (libvorbis, libogg and winpthreads
# linked in), SDL2.dll, libepoxy-0.dll, Gemmolia.fev, the licences of what it
# ships and README.txt for players; and colony-replay.exe, not shipped, in
# build-windows/win/bin for the test command's replays under Wine.
#
#   ./scripts/build-windows.sh
#
# Steps, each reused by the next run when its output is there:
#   1. installs what is missing (packages-play.txt, packages-windows.txt)
#   2. fetches SDL2's and libepoxy's Debian source packages, verified by apt
#   3. builds both, and libogg and libvorbis (static, scripts/vorbis-libs.sh),
#      with MinGW-w64 into build-windows/deps/prefix (once)
#   4. builds the generators natively (build-windows/host, or the tree that
#      QB_HOST_TOOLS names), so the art and Gemmolia.fev are the Linux ones
#   5. cross-builds the game (build-windows/win) and packs the zip
# A failing step stops the script with one line naming it (its log is kept
# under build-windows/logs) and leaves no zip behind.
#
# Settings, from the environment: QB_JOBS (parallel jobs, default: all
# cores), QB_HOST_TOOLS (a native build tree to take the generators from),
# QB_WINDOWS_OUT (instead of build-windows/), QB_WINDOWS_SOURCES (where the
# fetched sources go, instead of .deps/src), QB_SDL2_VERSION and
# QB_EPOXY_VERSION (the Debian versions to fetch), QB_MINGW_CXX (the compiler),
# QB_WARNINGS_AS_ERRORS=ON (as the test command builds).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${QB_WINDOWS_OUT:-$root/build-windows}"
deps="$out/deps"
prefix="$deps/prefix"
logs="$out/logs"
version="$(sed -n 's/^project(Quembrite VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
zip="$out/quembrite-${version:-unknown}-windows-x64.zip"
jobs="${QB_JOBS:-$(nproc)}"
sdl2_version="${QB_SDL2_VERSION:-2.26.5+dfsg-1}"
epoxy_version="${QB_EPOXY_VERSION:-1.5.10-1}"
cxx="${QB_MINGW_CXX:-x86_64-w64-mingw32-g++-posix}"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"

fail() { echo "build-windows: $*" >&2; exit 1; }
step() { echo "== $* ($(date -u +%H:%M:%S))"; }
shown() { echo "${1#"$root"/}"; } # a path as the messages show it
run_logged() { # log name, what failed (for the message), command...
  local log="$logs/$1.log" what="$2"; shift 2
  "$@" >"$log" 2>&1 || fail "$what failed (log: $(shown "$log"))"
}

mkdir -p "$logs"
# A zip from an earlier run must not pass for this run's result.
rm -f "$out"/quembrite*.zip "$out"/quembrite*.zip.tmp

# -- 1. Packages ------------------------------------------------------------------
step "packages"
"$root/scripts/deps.sh" play || fail "installing the packages of packages-play.txt failed"
"$root/scripts/deps.sh" "$root/scripts/packages-windows.txt" >"$logs/packages.log" 2>&1 \
  || fail "installing the packages of packages-windows.txt failed (log: $(shown "$logs/packages.log"))"
command -v "$cxx" >/dev/null || fail "the MinGW-w64 C++ compiler $cxx is missing (package g++-mingw-w64-x86-64-posix)"
for tool in x86_64-w64-mingw32-gcc-posix x86_64-w64-mingw32-windres icotool convert meson ninja zip; do
  command -v "$tool" >/dev/null || fail "$tool is missing (see scripts/packages-windows.txt)"
done

# -- 2. Sources -------------------------------------------------------------------
step "sources"
src="${QB_WINDOWS_SOURCES:-$root/.deps/src}"
"$root/scripts/fetch-debian-source.sh" libsdl2 "$sdl2_version" "$src/sdl2-$sdl2_version" >"$logs/fetch-sdl2.log" 2>&1 \
  || fail "downloading SDL2's source (libsdl2 $sdl2_version) failed (log: $(shown "$logs/fetch-sdl2.log"))"
# libepoxy: Debian's mirror here serves the package's upstream tarball but not
# always its Debian part, which only packages it; the upstream tarball is all
# the build needs, and apt checks it against the signed index all the same.
"$root/scripts/fetch-debian-source.sh" --upstream libepoxy "$epoxy_version" "$src/epoxy-$epoxy_version" \
  >"$logs/fetch-epoxy.log" 2>&1 \
  || fail "downloading libepoxy's source (libepoxy $epoxy_version) failed (log: $(shown "$logs/fetch-epoxy.log"))"

# -- 3. SDL2 and libepoxy for Windows -----------------------------------------------
sdl2_stamp="$deps/.sdl2-$sdl2_version" epoxy_stamp="$deps/.epoxy-$epoxy_version"
if [ ! -f "$sdl2_stamp" ]; then
  step "SDL2 $sdl2_version for Windows"
  rm -rf "$deps/sdl2-build"
  run_logged sdl2-configure "configuring SDL2 for Windows" \
    cmake -S "$src/sdl2-$sdl2_version" -B "$deps/sdl2-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF \
    -DCMAKE_SHARED_LINKER_FLAGS=-Wl,--no-insert-timestamp
  run_logged sdl2-build "building SDL2 for Windows" cmake --build "$deps/sdl2-build" --parallel "$jobs"
  run_logged sdl2-install "installing SDL2 for Windows" cmake --install "$deps/sdl2-build"
  # The kit has its own entry: MinGW's start-up calls main. SDL2main and its
  # renaming of main to SDL_main are left out.
  sed -i -e 's/ *-Dmain=SDL_main//' -e 's/ *-lSDL2main//' -e 's/ *-lmingw32//' -e 's/ *-mwindows//' \
    "$prefix/lib/pkgconfig/sdl2.pc"
  touch "$sdl2_stamp"
fi
if [ ! -f "$epoxy_stamp" ]; then
  step "libepoxy $epoxy_version for Windows"
  rm -rf "$deps/epoxy-build"
  cat >"$deps/meson-mingw64.txt" <<EOF
[binaries]
c = 'x86_64-w64-mingw32-gcc-posix'
ar = 'x86_64-w64-mingw32-gcc-ar-posix'
strip = 'x86_64-w64-mingw32-strip'
windres = 'x86_64-w64-mingw32-windres'

[built-in options]
c_link_args = ['-Wl,--no-insert-timestamp']

[host_machine]
system = 'windows'
cpu_family = 'x86_64'
cpu = 'x86_64'
endian = 'little'
EOF
  run_logged epoxy-configure "configuring libepoxy for Windows" \
    meson setup "$deps/epoxy-build" "$src/epoxy-$epoxy_version" --cross-file "$deps/meson-mingw64.txt" \
    --prefix "$prefix" --buildtype release -Dtests=false -Ddocs=false -Dglx=no -Degl=no -Dx11=false
  run_logged epoxy-build "building libepoxy for Windows" ninja -C "$deps/epoxy-build" -j "$jobs"
  run_logged epoxy-install "installing libepoxy for Windows" meson install -C "$deps/epoxy-build"
  touch "$epoxy_stamp"
fi
# The music's decoder, linked into the program (its script keeps its own stamp).
step "libogg and libvorbis for Windows"
run_logged vorbis-libs "building libogg and libvorbis for Windows" \
  env QB_JOBS="$jobs" QB_SOURCES="$src" "$root/scripts/vorbis-libs.sh" "$prefix" "$deps" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQB_WINDOWS_PREFIX="$prefix"
# glm and stb are header-only: the cross build uses Debian's headers, through
# a package file of their own so that no other host header is on its path.
mkdir -p "$prefix/share/headers" "$prefix/lib/cmake/glm"
ln -sfn /usr/include/glm "$prefix/share/headers/glm"
cat >"$prefix/lib/cmake/glm/glmConfig.cmake" <<EOF
add_library(glm::glm INTERFACE IMPORTED)
set_target_properties(glm::glm PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "$prefix/share/headers")
EOF

# -- 4. The generators, natively ------------------------------------------------------
# A native tree named by QB_HOST_TOOLS (the test command's) serves as it is
# configured, its tests and benchmarks left in place; otherwise
# build-windows/host is one of the generators alone.
host="${QB_HOST_TOOLS:-$out/host}"
step "native generators in $(shown "$host")"
if [ -z "${QB_HOST_TOOLS:-}" ] || [ ! -f "$host/CMakeCache.txt" ]; then
  run_logged host-configure "configuring the native generators" \
    cmake -S "$root" -B "$host" -DCMAKE_BUILD_TYPE=Release -DQB_BUILD_TESTS=OFF -DQB_BUILD_BENCH=OFF
fi
run_logged host-build "building the native generators" \
  cmake --build "$host" --parallel "$jobs" --target kiln-embed gemmolia_fev

# -- 5. The game for Windows ----------------------------------------------------------
win="$out/win"
step "quembrite.exe"
run_logged win-configure "configuring the Windows build" \
  cmake -S "$root" -B "$win" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DQB_WINDOWS_PREFIX="$prefix" -DQB_HOST_TOOLS="$host" -DSTB_INCLUDE_DIR=/usr/include/stb \
  -DQB_BUILD_TESTS=OFF -DQB_BUILD_BENCH=OFF -DQB_WARNINGS_AS_ERRORS="${QB_WARNINGS_AS_ERRORS:-OFF}"
# colony-replay.exe is not shipped: the test command replays the golden traces
# with it under Wine, to show the simulation gives the Linux build's results.
run_logged win-build "building quembrite.exe" \
  cmake --build "$win" --parallel "$jobs" --target quembrite gemmolia_fev colony-replay

step "$(basename "$zip")"
[ -n "$version" ] || fail "the project's version is not in CMakeLists.txt"
stage="$out/stage"
rm -rf "$stage"
mkdir -p "$stage/quembrite"
cp "$win/bin/quembrite.exe" "$win/bin/Gemmolia.fev" "$prefix/bin/SDL2.dll" "$prefix/bin/libepoxy-0.dll" "$stage/quembrite/"
# The same sources give the same zip: every file dated by the last commit
# (or SOURCE_DATE_EPOCH), which strip also writes into the programs' headers
# (they are linked without a time of their own), files stored in name order
# without extra attributes.
epoch="${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 946684800)}"
SOURCE_DATE_EPOCH="$epoch" x86_64-w64-mingw32-strip \
  "$stage/quembrite/quembrite.exe" "$stage/quembrite/SDL2.dll" "$stage/quembrite/libepoxy-0.dll"
cp "$src/sdl2-$sdl2_version/LICENSE.txt" "$stage/quembrite/LICENSE-SDL2.txt"
cp "$src/epoxy-$epoxy_version/COPYING" "$stage/quembrite/LICENSE-libepoxy.txt"
cp "$src/ogg-${QB_OGG_VERSION:-1.3.5-3}/COPYING" "$stage/quembrite/LICENSE-libogg.txt"
cp "$src/vorbis-${QB_VORBIS_VERSION:-1.3.7-1}/COPYING" "$stage/quembrite/LICENSE-libvorbis.txt"
cp "$root/resources/font-LICENSE.txt" "$stage/quembrite/LICENSE-font.txt"
# winpthreads is linked into the program (the POSIX-threads compilers'
# run-time): its notice, from the copyright file of the package it comes in.
mingw_copyright=/usr/share/doc/mingw-w64-x86-64-dev/copyright
python3 "$root/scripts/debian-licence.py" "$mingw_copyright" mingw-w64-libraries/winpthreads/ \
  --except mingw-w64-libraries/winpthreads/tests_pthread/ \
  --title "winpthreads, MinGW-w64's POSIX threads library, linked into quembrite.exe" \
  >"$stage/quembrite/LICENSE-winpthreads.txt" 2>"$logs/licence-winpthreads.log" \
  || fail "writing winpthreads' licence from $mingw_copyright failed (log: $(shown "$logs/licence-winpthreads.log"))"
sed "s/@VERSION@/$version/g" "$root/scripts/windows-README.txt" >"$stage/quembrite/README.txt"
# Windows' own tools read text files with CR LF line ends: a CR is added
# where a line has none (the font's licence comes partly in CR LF already).
sed -i 's/\r*$/\r/' "$stage/quembrite/"*.txt
find "$stage" -exec touch -h -d "@$epoch" {} +
(cd "$stage" && find quembrite | LC_ALL=C sort | TZ=UTC zip -q -X -D "$zip.tmp" -@) || fail "packing the zip failed"
mv "$zip.tmp" "$zip"
echo "Wrote $(shown "$zip") ($(stat -c %s "$zip") bytes)"
