#!/usr/bin/env bash
# The release tests, run by scripts/test.sh after the Linux suites:
#   scripts/test-windows.sh [native build tree, default build/]
# 1. builds the Windows release (scripts/build-windows.sh; SDL2 and libepoxy
#    are built once and kept in build-windows/deps), taking the generators
#    from the native tree;
# 2. checks what the zip holds against the native build, and how the build
#    script fails;
# 3. plays the release end to end under Wine in Xvfb, with a Wine prefix
#    made afresh once a run in build-windows/wine-prefix, starts it from C:\
#    out of a folder named in three scripts, and has it fail at start-up in
#    every way a player can meet (screenshots of the message boxes in
#    build-windows/failure-notices);
# 4. builds the Linux packages and tests them (scripts/package-linux.sh,
#    tests/packaging/packages-test.sh).
# Prints the time each part took; exits non-zero if any part failed. The
# tests need the native tree's Gemmolia.fev and program (build/bin).
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
native="$(realpath "${1:-$root/build}")"
source "$root/tests/windows/wine-support.sh"
fail=0
timed() {   # name, command...: runs it, prints its time, remembers a failure
  local name="$1" start=$SECONDS; shift
  echo "---- $name"
  "$@" || { echo "---- $name FAILED"; fail=1; }
  echo "---- $name took $((SECONDS - start)) s"
}

timed "Windows build" env QB_HOST_TOOLS="$native" QB_WARNINGS_AS_ERRORS=ON "$root/scripts/build-windows.sh"
version="$(sed -n 's/^project(Quembrite VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
zip="$root/build-windows/quembrite-$version-windows-x64.zip"
if [ -f "$zip" ]; then
  timed "Windows release contents" "$root/tests/windows/release-contents-test.sh" "$zip" "$native/bin"
  prefix="$root/build-windows/wine-prefix"
  timed "Wine prefix" make_wine_prefix "$prefix"
  timed "The golden replays on Windows" "$root/tests/windows/wine-replay.sh" \
    "$root/build-windows/win/bin/colony-replay.exe" "$native/bin/colony-replay" "$prefix"
  timed "Windows release under Wine" "$root/tests/windows/wine-e2e.sh" "$zip" "$prefix"
  timed "Windows release started from anywhere" "$root/tests/windows/wine-start-anywhere.sh" "$zip" "$prefix"
  timed "Windows release's failures as a player sees them" "$root/tests/windows/wine-failures.sh" "$zip" "$prefix" \
    "$root/build-windows/failure-notices"
fi
timed "Windows build failures" "$root/tests/windows/build-failure-test.sh"

timed "Linux packages" "$root/scripts/package-linux.sh"
first() { if [ -e "$1" ]; then echo "$1"; fi; } # the first match of a pattern, or nothing
deb="$(first "$root"/build-package/quembrite_*.deb)"
tgz="$(first "$root"/build-package/quembrite-*.tar.gz)"
if [ -n "$deb" ] && [ -n "$tgz" ]; then
  timed "Linux packages' contents and start" "$root/tests/packaging/packages-test.sh" "$deb" "$tgz" "$native/bin"
fi
exit "$fail"
