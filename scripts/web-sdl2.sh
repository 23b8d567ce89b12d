#!/usr/bin/env bash
# Builds SDL2 for the browser (emscripten, no threads) once, into a cache
# folder that later runs reuse:
#   scripts/web-sdl2.sh CACHE
# leaves CACHE/include/SDL2/*.h and CACHE/lib/libSDL2.a. The source is
# Debian's own (scripts/fetch-debian-source.sh); it is compiled with emcc
# straight from SDL's SDL_config_emscripten.h, since SDL's own build would
# look for a port to download.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
[ $# -eq 1 ] || { echo "usage: $0 CACHE" >&2; exit 2; }
cache="$1"
version=2.26.5
debian_version=2.26.5+dfsg-1
stamp="$cache/.built-$version"
[ -f "$stamp" ] && exit 0

src="$root/.deps/src/sdl2-$version"
"$here/fetch-debian-source.sh" libsdl2 "$debian_version" "$src"

export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
rm -rf "$cache"
mkdir -p "$cache/obj" "$cache/lib" "$cache/include/SDL2"

# What SDL_config_emscripten.h switches on: the emscripten drivers, the dummy
# and disk audio drivers, the software renderer and GL ES 2, no threads.
dirs=(atomic audio audio/disk audio/dummy audio/emscripten cpuinfo events file filesystem/emscripten
      haptic haptic/dummy joystick joystick/emscripten joystick/virtual libm loadso/dlopen locale
      locale/emscripten misc misc/emscripten power power/emscripten render render/opengles2 render/software
      sensor sensor/dummy stdlib thread thread/generic timer timer/unix video video/emscripten video/yuv2rgb)
sources=("$src"/src/*.c)
for d in "${dirs[@]}"; do
  for f in "$src/src/$d"/*.c; do sources+=("$f"); done
done

jobs="${QB_JOBS:-6}"
# shellcheck disable=SC2016 # the quoted script expands its own arguments
printf '%s\n' "${sources[@]}" | xargs -P "$jobs" -I{} sh -c '
  f="$1"; obj="$2/obj/$(echo "${f#$3/src/}" | tr / _).o"
  emcc -O2 -fno-fast-math -ffp-contract=off -I"$3/include" -I"$3/src" -DNDEBUG -Wno-everything -c "$f" -o "$obj"
' _ {} "$cache" "$src"
emar rcs "$cache/lib/libSDL2.a" "$cache"/obj/*.o
cp "$src"/include/*.h "$cache/include/SDL2/"
rm -rf "$cache/obj"
touch "$stamp"
echo "SDL2 $version for the web: $cache"
