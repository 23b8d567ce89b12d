#!/usr/bin/env bash
# Builds the game for web browsers into build-web/site/: index.html, its style
# and script, quembrite.js, quembrite.wasm and quembrite.data (the sound
# project). Any static web server can serve the folder; scripts/serve-web.sh
# serves it on this machine.
#
# Installs what is missing (Debian's emscripten and what the desktop build
# needs), builds the generators for this machine (build-web/host, or the
# desktop tree QB_HOST_BUILD names: the embedded art and Gemmolia.fev are the
# desktop's, byte for byte), SDL2 for
# the web once (.deps/, reused by later runs), then the game with emscripten
# (build-web/wasm), and colony-replay for Node (build-web/wasm/bin).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/build-web"
jobs="${QB_JOBS:-6}"
started=$SECONDS

# -- what to install --------------------------------------------------------
"$root/scripts/deps.sh" play "$root/scripts/packages-web.txt"
# Debian's emscripten runs its tools on the system's Node, which does not
# look in Debian's module folder by itself.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
# emcc keeps its system libraries in a cache; when the system's is not ours
# to write, a copy of it in .deps/ is.
if [ ! -w "$(em-config CACHE)" ]; then
  if [ ! -d "$root/.deps/emscripten-cache" ]; then
    mkdir -p "$root/.deps"
    cp -r "$(em-config CACHE)" "$root/.deps/emscripten-cache.tmp"
    mv "$root/.deps/emscripten-cache.tmp" "$root/.deps/emscripten-cache"
  fi
  export EM_CACHE="$root/.deps/emscripten-cache"
fi

# -- the generators, for this machine ----------------------------------------
# A desktop build tree named by QB_HOST_BUILD (the test command's) serves as
# it is; otherwise build-web/host is one of the generators alone.
host="${QB_HOST_BUILD:-$out/host}"
if [ -z "${QB_HOST_BUILD:-}" ]; then
  cmake -S "$root" -B "$host" -DCMAKE_BUILD_TYPE=Release -DQB_BUILD_TESTS=OFF -DQB_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$host" --parallel "$jobs" --target kiln-embed gemmolia_fev

# -- SDL2 for the web, once ---------------------------------------------------
sdl="$root/.deps/web-sdl2-2.26.5"
"$root/scripts/web-sdl2.sh" "$sdl"

# -- the game -------------------------------------------------------------------
emcmake cmake -S "$root" -B "$out/wasm" -DCMAKE_BUILD_TYPE=Release \
  -DQB_WEB_SDL2="$sdl" -DQB_HOST_BIN="$host/bin" >/dev/null
cmake --build "$out/wasm" --parallel "$jobs" --target quembrite colony-replay

rm -rf "$out/site.tmp"
mkdir -p "$out/site.tmp"
for f in index.html page.css page.js icon.png quembrite.js quembrite.wasm quembrite.data; do
  cp "$out/wasm/site/$f" "$out/site.tmp/$f"
done
rm -rf "$out/site"
mv "$out/site.tmp" "$out/site"
echo "The web build is in $out/site ($((SECONDS - started)) s). Serve it with scripts/serve-web.sh."
