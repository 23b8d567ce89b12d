#!/usr/bin/env bash
# Builds libogg and libvorbis, the music's decoder, as static libraries from
# Debian's source packages (scripts/fetch-debian-source.sh, checked by apt
# against the signed index), once, into PREFIX (include/, lib/ and
# lib/pkgconfig/); later runs find the stamp and reuse them:
#   scripts/vorbis-libs.sh PREFIX WORK [--emscripten] [CMAKE ARGUMENTS...]
# WORK holds the build trees. --emscripten configures through emcmake (the
# web build); other arguments go to both configurations (the Windows build
# passes its MinGW-w64 toolchain). The desktop build uses Debian's own
# libvorbis-dev instead.
#
# Settings, from the environment: QB_JOBS (parallel jobs), QB_OGG_VERSION and
# QB_VORBIS_VERSION (the Debian versions), QB_SOURCES (where the fetched
# sources go, instead of .deps/src).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
[ $# -ge 2 ] || { echo "usage: $0 PREFIX WORK [--emscripten] [CMAKE ARGUMENTS...]" >&2; exit 2; }
prefix="$1" work="$2"
shift 2
wrap=() sizes=()
if [ "${1:-}" = --emscripten ]; then
  wrap=(emcmake)
  # libogg's configuration measures its integer types by compiling checks
  # that emscripten's outputs do not answer: wasm32's sizes, given.
  for t in INT16:2 UINT16:2 INT32:4 UINT32:4 INT64:8 SHORT:2 INT:4 LONG:4 LONG_LONG:8; do
    sizes+=("-DHAVE_${t%%:*}_SIZE=TRUE" "-D${t%%:*}_SIZE=${t#*:}")
  done
  shift
fi
ogg_version="${QB_OGG_VERSION:-1.3.5-3}"
vorbis_version="${QB_VORBIS_VERSION:-1.3.7-1}"
stamp="$prefix/.vorbis-libs-$ogg_version-$vorbis_version"
[ -f "$stamp" ] && exit 0
jobs="${QB_JOBS:-6}"
src="${QB_SOURCES:-$root/.deps/src}"
"$here/fetch-debian-source.sh" libogg "$ogg_version" "$src/ogg-$ogg_version"
"$here/fetch-debian-source.sh" libvorbis "$vorbis_version" "$src/vorbis-$vorbis_version"

# As every translation unit of the game: no contraction, never fast-math.
flags=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF
       -DCMAKE_C_FLAGS="-ffp-contract=off -fno-fast-math" -DBUILD_TESTING=OFF -DINSTALL_DOCS=OFF)
build() { # name, source, extra configure arguments...
  local name="$1" source="$2"
  shift 2
  rm -rf "$work/$name-build"
  "${wrap[@]}" cmake -S "$source" -B "$work/$name-build" "${flags[@]}" "$@"
  cmake --build "$work/$name-build" --parallel "$jobs"
  cmake --install "$work/$name-build"
}
build ogg "$src/ogg-$ogg_version" "${sizes[@]}" "$@"
# libvorbis finds the libogg just built by name, not by searching.
build vorbis "$src/vorbis-$vorbis_version" -DOGG_INCLUDE_DIR="$prefix/include" -DOGG_LIBRARY="$prefix/lib/libogg.a" "$@"
rm -rf "$work/ogg-build" "$work/vorbis-build"
touch "$stamp"
echo "libogg $ogg_version and libvorbis $vorbis_version: $prefix"
