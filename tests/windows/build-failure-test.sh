#!/usr/bin/env bash
# scripts/build-windows.sh when a step fails: it stops with status 1 and one
# line on standard error naming what failed, and leaves no zip (an earlier
# run's zip is gone too, so nothing passes for this run's release).
#   build-failure-test.sh
# Each case runs in a temporary output folder; the sources a case needs are
# made in a temporary source folder, so the real build and .deps/ stay as
# they are. No case reaches a compiler, so the whole test takes seconds.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
source "$here/../support/at-exit.sh"
source "$here/../support/checks.sh"
work="$(mktemp -d)"
at_exit rm -rf "$work"

# A source tree of SDL2 that CMake refuses, marked as fetched.
broken="$work/sources/sdl2-0.0.1-1"
mkdir -p "$broken"
printf 'cmake_minimum_required(VERSION 3.25)\nproject(SDL2 C)\nmessage(FATAL_ERROR "this tree does not build")\n' \
  >"$broken/CMakeLists.txt"
touch "$broken/.fetched-0.0.1-1"

stopped_as_told() { # status, output folder, what the line must say: status 1, that one line on stderr, no zip
  [ "$1" = 1 ] && [ "$(wc -l <"$2.stderr")" = 1 ] && [[ "$(cat "$2.stderr")" == "build-windows: $3"* ]] &&
    ! compgen -G "$2/quembrite*.zip*" >/dev/null
}

# name | environment | what the one line must say
cases=(
  "no compiler|QB_MINGW_CXX=x86_64-w64-mingw32-no-such-g++|the MinGW-w64 C++ compiler x86_64-w64-mingw32-no-such-g++ is missing"
  "no SDL2 source|QB_SDL2_VERSION=0.0.0-0|downloading SDL2's source (libsdl2 0.0.0-0) failed"
  "no libepoxy source|QB_SDL2_VERSION=0.0.1-1 QB_EPOXY_VERSION=0.0.0-0|downloading libepoxy's source (libepoxy 0.0.0-0) failed"
  "SDL2 does not build|QB_SDL2_VERSION=0.0.1-1 QB_EPOXY_VERSION=1.5.10-1|configuring SDL2 for Windows failed"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name env_words want <<<"$entry"
  out="$work/out-${name// /-}"
  mkdir -p "$out"
  echo "an earlier release" >"$out/quembrite-0.9-windows-x64.zip"
  # shellcheck disable=SC2086 # the environment words are meant to split
  env QB_WINDOWS_OUT="$out" QB_WINDOWS_SOURCES="$work/sources" $env_words \
    "$root/scripts/build-windows.sh" >"$out.stdout" 2>"$out.stderr"
  status=$?
  line="$(cat "$out.stderr")"
  check "$name: status 1, one line, no zip: $line" stopped_as_told "$status" "$out" "$want" ||
    { echo "     status $status, zip $(ls "$out"/*.zip* 2>/dev/null || echo none), stderr:"; sed 's/^/     /' "$out.stderr"; }
done
if checks_failed; then exit 1; fi
