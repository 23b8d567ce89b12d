#!/usr/bin/env bash
# End to end with the Windows release under Wine: Xvfb + openbox, driven by
# xdotool, screenshots compared with ImageMagick.
#   wine-e2e.sh <quembrite zip> <wine prefix>
# Unpacks the zip, runs quembrite.exe from its own folder under Debian's
# wine64 with SDL's disk audio driver, and checks: the window's title and its
# 1280 by 720 client area with a picture that is not black; then it plays the
# round every end-to-end test plays (tests/support/play-scenario.sh: a round
# started by a click, Enter, full screen, Escape, the round's sound). Its copy
# in a folder without Gemmolia.fev writes the engine's error line to standard
# error and to the debug output and ends with status 255; offered only OpenGL
# 3.0 it says that OpenGL 3.3 is missing and ends with a failure status.
# The prefix is made by the caller (scripts/test-windows.sh, once a run).
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../support/own-display.sh"
on_own_display "$0" "$@"
[ $# -eq 2 ] || { echo "usage: $0 <quembrite zip> <wine prefix>" >&2; exit 2; }
source "$here/../support/at-exit.sh"
source "$here/../support/checks.sh"
source "$here/../support/window-checks.sh"
source "$here/../support/play-scenario.sh"
source "$here/wine-support.sh"
zip="$(realpath "$1")"
use_wine_prefix "$2"
patience="$(wine_patience)"
work="$(mktemp -d)"
at_exit rm -rf "$work"
at_exit stop_wine

bright() {        # image: its pixels brighter than a tenth of white
  convert "$1" -colorspace Gray -threshold 10% -format '%[fx:int(mean*w*h)]' info:
}
lit() {           # window, file, crop: the window shows more than 20000 bright pixels
  grab "$1" "$2" "$3" && more_than "$(bright "$2")" 20000
}

unzip -q "$zip" -d "$work" || { echo "FAIL - the zip does not unpack"; exit 1; }
game="$work/quembrite"

# -- The game, from its own folder ---------------------------------------------------
(cd "$game" && SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=audio.raw exec "$wine64" ./quembrite.exe) \
  >"$work/game.out" 2>"$work/game.err" &
pid=$!
wid="$(find_window "$(game_title)" "$patience")" || { echo "FAIL - the window did not open"; cat "$work/game.err"; exit 1; }
check_game_window "$wid" "$patience"
within "$patience" lit "$wid" "$work/whole.png" "1280x720+0+0"
bright_pixels="$(bright "$work/whole.png")"
check "the picture is not black ($bright_pixels bright pixels)" more_than "$bright_pixels" 20000

play_scenario "$wid" "$pid" "$game/audio.raw" "$work" "$patience"

# -- Without Gemmolia.fev ---------------------------------------------------------
# The program and its DLLs in a folder without the project, started there.
# Wine's debugstr channel shows what the program hands to OutputDebugStringA.
empty="$work/empty"
mkdir -p "$empty"
cp "$game/quembrite.exe" "$game/SDL2.dll" "$game/libepoxy-0.dll" "$empty/"
status=0
run_in "$patience" "$empty" "$work/nofev" \
  env WINEDEBUG=-all,+debugstr KILN_NO_MESSAGE_BOX=1 SDL_AUDIODRIVER=dummy "$wine64" ./quembrite.exe || status=$?
check "without Gemmolia.fev the program ends with status 255 (got $status)" test "$status" = 255
check "and writes the engine's error line to standard error" grep -q '^Chime error! (' "$work/nofev.err"
check "and to the debug output" grep -q 'OutputDebugStringA "Chime error! (' "$work/nofev.err"
grep -h '^Chime error' "$work/nofev.err" | head -1 | sed 's/^/     /'

# -- Without OpenGL 3.3 -------------------------------------------------------------
# Mesa offers only what MESA_GL_VERSION_OVERRIDE says; Wine asks Mesa for the
# program's 3.3 core context.
status=0
run_in "$patience" "$game" "$work/nogl" \
  env MESA_GL_VERSION_OVERRIDE=3.0 KILN_NO_MESSAGE_BOX=1 SDL_AUDIODRIVER=dummy "$wine64" ./quembrite.exe || status=$?
check "offered OpenGL 3.0 the program ends with a failure status, not by the wait (got $status)" \
  bash -c "[ '$status' != 124 ] && [ '$status' != 0 ]"
check "and says that OpenGL 3.3 core is missing" grep -q 'OpenGL 3.3 core is not available' "$work/nogl.err"

if checks_failed; then
  echo "--- game stderr"
  cat "$work/game.err"
  exit 1
fi
