#!/usr/bin/env bash
# End to end with the Windows release under Wine: Xvfb + openbox, driven by
# xdotool, screenshots compared with ImageMagick.
#   wine-e2e.sh <quembrite zip> <wine prefix>
# Unpacks the zip, runs quembrite.exe from its own folder under Debian's
# wine64 with SDL's disk audio driver, and checks: the window's title and its
# 1280 by 720 client area with a picture that is not black; then it plays the
# round every end-to-end test plays (tests/support/play-scenario.sh: a round
# started by a click, Enter, full screen, Escape, the round's sound). Its copy
# in a folder without Gemmolia.fev
# writes the engine's error line to standard error and to the
# debug output and ends with status 255; offered only OpenGL 3.0 it says that
# OpenGL 3.3 is missing and ends with a failure status.
# The prefix is made by the caller (scripts/test-windows.sh, once a run).
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
if [ -z "${QB_WINE_E2E_SESSION:-}" ]; then
  export QB_WINE_E2E_SESSION=1
  exec "$here/../support/xvfb-session.sh" "$0" "$@"
fi
[ $# -eq 2 ] || { echo "usage: $0 <quembrite zip> <wine prefix>" >&2; exit 2; }
zip="$(realpath "$1")"
WINEPREFIX="$(realpath "$2")"
export WINEPREFIX
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
title="Vornak Quembrite in Tarvo - Krelvaston 2011 at Durnholt"
patience=90 # seconds a wait may take: enough for Wine on a loaded machine with two cores
work="$(mktemp -d)"
gpid=""

# shellcheck disable=SC2317 # run by the EXIT trap
cleanup() {
  [ -n "$gpid" ] && kill "$gpid" 2>/dev/null
  wait 2>/dev/null
  # The prefix's server and its helpers end with the X display.
  /usr/lib/wine/wineserver -k 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

source "$here/../support/window-checks.sh"
source "$here/../support/play-scenario.sh"
bright() {        # image: its pixels brighter than a tenth of white
  convert "$1" -colorspace Gray -threshold 10% -format '%[fx:int(mean*w*h)]' info:
}
lit() {           # window, file, crop: the window shows more than 20000 bright pixels
  grab "$1" "$2" "$3" && more_than "$(bright "$2")" 20000
}

unzip -q "$zip" -d "$work" || { echo "FAIL - the zip does not unpack"; exit 1; }
game="$work/quembrite"

# -- The game, from its own folder ---------------------------------------------------
(cd "$game" && SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=audio.raw exec "$wine" ./quembrite.exe) \
  >"$work/game.out" 2>"$work/game.err" &
gpid=$!
wid="$(find_window "$title" "$patience")" || { echo "FAIL - the window did not open"; cat "$work/game.err"; exit 1; }
check "the window opens with its title" test "$(xdotool getwindowname "$wid")" = "$title"
within "$patience" sized "$wid" 1280x720
check "its client area is 1280 by 720" test "$(geometry "$wid")" = "1280x720"
within "$patience" lit "$wid" "$work/whole.png" "1280x720+0+0"
bright_pixels="$(bright "$work/whole.png")"
check "the picture is not black ($bright_pixels bright pixels)" more_than "$bright_pixels" 20000

play_scenario "$wid" "$gpid" "$game/audio.raw" "$work" "$patience"
gpid=""

# -- Without Gemmolia.fev ---------------------------------------------------------
# The program and its DLLs in a folder without the project, started there.
# Wine's debugstr channel shows what the program hands to OutputDebugStringA.
empty="$work/empty"
mkdir -p "$empty"
cp "$game/quembrite.exe" "$game/SDL2.dll" "$game/libepoxy-0.dll" "$empty/"
(cd "$empty" && WINEDEBUG=-all,+debugstr KILN_NO_MESSAGE_BOX=1 SDL_AUDIODRIVER=dummy exec "$wine" ./quembrite.exe) \
  >"$work/nofev.out" 2>"$work/nofev.err" &
gpid=$!
status=0
wait_for_exit "$gpid" "$patience" || status=$?
gpid=""
check "without Gemmolia.fev the program ends with status 255 (got $status)" test "$status" = 255
check "and writes the engine's error line to standard error" grep -q '^Chime error! (' "$work/nofev.err"
check "and to the debug output" grep -q 'OutputDebugStringA "Chime error! (' "$work/nofev.err"
grep -h '^Chime error' "$work/nofev.err" | head -1 | sed 's/^/     /'

# -- Without OpenGL 3.3 -------------------------------------------------------------
# Mesa offers only what MESA_GL_VERSION_OVERRIDE says; Wine asks Mesa for the
# program's 3.3 core context.
(cd "$game" && MESA_GL_VERSION_OVERRIDE=3.0 KILN_NO_MESSAGE_BOX=1 SDL_AUDIODRIVER=dummy exec "$wine" ./quembrite.exe) \
  >"$work/nogl.out" 2>"$work/nogl.err" &
gpid=$!
status=0
wait_for_exit "$gpid" "$patience" || status=$?
gpid=""
check "offered OpenGL 3.0 the program ends with a failure status, not by the wait (got $status)" \
  bash -c "[ '$status' != 124 ] && [ '$status' != 0 ]"
check "and says that OpenGL 3.3 core is missing" grep -q 'OpenGL 3.3 core is not available' "$work/nogl.err"

if checks_failed; then
  echo "--- game stderr"
  cat "$work/game.err"
  exit 1
fi
exit 0
