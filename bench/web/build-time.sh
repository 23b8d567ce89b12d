#!/usr/bin/env bash
# Times the web build from nothing (SDL2 for the web, the generators, the
# game) and again with everything cached, then prints the two durations:
#   bench/web/build-time.sh        (removes build-web/ and .deps/web-sdl2-*)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
rm -rf "$root/build-web" "$root"/.deps/web-sdl2-*
start=$SECONDS
"$root/scripts/build-web.sh" >/dev/null
cold=$((SECONDS - start))
touch "$root/app/main.cpp"
start=$SECONDS
"$root/scripts/build-web.sh" >/dev/null
warm=$((SECONDS - start))
echo "web build from nothing: ${cold} s; again after touching app/main.cpp: ${warm} s (QB_JOBS=${QB_JOBS:-6})"
