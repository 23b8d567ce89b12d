#!/usr/bin/env bash
# Builds the game for web browsers into build-web/site/: index.html, its style
# and script, quembrite.js, quembrite.wasm, and the sound project in two
# parts, quembrite.data (what the title needs) and music.data (fetched after
# it), each but index.html under a name with its content's hash, with gzip
# and Brotli copies beside them. Any static web server can serve the folder;
# scripts/serve-web.sh serves it on this machine.
#
# Installs what is missing (Debian's emscripten and what the desktop build
# needs), builds the generators for this machine (build-web/host, or the
# desktop tree QB_HOST_BUILD names: the embedded art and Gemmolia.fev are the
# desktop's, byte for byte), SDL2, libogg and libvorbis for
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
cmake --build "$host" --parallel "$jobs" --target kiln-embed gemmolia_fev music-split

# -- SDL2 for the web, once ---------------------------------------------------
sdl="$root/.deps/web-sdl2-2.26.5"
"$root/scripts/web-sdl2.sh" "$sdl"

# -- libogg and libvorbis (the music's decoder) for the web, once -------------
vorbis="$root/.deps/web-vorbis-1.3.7"
mkdir -p "$out"
QB_JOBS="$jobs" "$root/scripts/vorbis-libs.sh" "$vorbis" "$out/vorbis" --emscripten >"$out/vorbis.log" 2>&1 ||
  { cat "$out/vorbis.log" >&2; echo "build-web: building libogg and libvorbis for the web failed" >&2; exit 1; }

# -- the game -------------------------------------------------------------------
emcmake cmake -S "$root" -B "$out/wasm" -DCMAKE_BUILD_TYPE=Release \
  -DQB_WEB_SDL2="$sdl" -DQB_WEB_VORBIS="$vorbis" -DQB_HOST_BIN="$host/bin" >/dev/null
cmake --build "$out/wasm" --parallel "$jobs" --target quembrite colony-replay

# -- the site -------------------------------------------------------------------
# Every file but index.html is named after a hash of its content, so a new
# deployment never mixes with files a browser or a proxy cached from an old
# one; index.html names them (and gives the page their sizes, for its loading
# bar and to tell a cut transfer). Each text and program file gets a gzip
# and a Brotli copy beside it (NAME.gz, NAME.br), for servers that send those
# to browsers that take them (web/serve.py does).
from="$out/wasm/site"
tmp="$out/site.tmp"
rm -rf "$tmp"
mkdir -p "$tmp"
hashed() {   # file in $from -> its name in the site
  local f="$1" h
  h="$(sha256sum "$from/$f" | cut -c1-12)"
  echo "${f%.*}.$h.${f##*.}"
}
declare -A name
for f in page.css page.js icon.png quembrite.js quembrite.wasm quembrite.data music.data; do
  name[$f]="$(hashed "$f")"
  cp "$from/$f" "$tmp/${name[$f]}"
done
entry() {    # file -> its JSON entry in the page's list of files
  printf '{"name": "%s", "size": %d}' "${name[$1]}" "$(stat -c %s "$from/$1")"
}
# The music's bytes lie at [from, to) of the sound project; the page puts
# them there once they come, after the title.
read -r music_from music_to < "$from/music-range.txt"
music="$(printf '{"name": "%s", "size": %d, "from": %d}' "${name[music.data]}" "$((music_to - music_from))" "$music_from")"
files="{\"program\": $(entry quembrite.js), \"wasm\": $(entry quembrite.wasm), \"data\": $(entry quembrite.data), \"music\": $music}"
sed -e "s|@page.css@|${name[page.css]}|; s|@page.js@|${name[page.js]}|; s|@icon.png@|${name[icon.png]}|" \
    -e "s|@quembrite.js@|${name[quembrite.js]}|; s|@quembrite.wasm@|${name[quembrite.wasm]}|" \
    -e "s|@quembrite.data@|${name[quembrite.data]}|" \
    -e "s|@files@|$files|" "$from/index.html" > "$tmp/index.html"
if grep -q '@[a-z.]*@' "$tmp/index.html"; then
  echo "build-web: web/index.html names a file the site does not have: $(grep -o '@[a-z.]*@' "$tmp/index.html")" >&2
  exit 1
fi
# shellcheck disable=SC2016 # the quoted script expands its own argument
printf '%s\n' "$tmp"/*.html "$tmp"/*.css "$tmp"/*.js "$tmp"/*.wasm "$tmp"/*.data |
  xargs -P "$jobs" -I{} sh -c 'gzip -9 -n -k "$1" && brotli -q 11 -k "$1"' _ {}
rm -rf "$out/site"
mv "$tmp" "$out/site"
echo "The web build is in $out/site ($((SECONDS - started)) s). Serve it with scripts/serve-web.sh."
