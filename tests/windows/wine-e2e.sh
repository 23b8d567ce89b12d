#!/usr/bin/env bash
# End to end with the Windows release under Wine: Xvfb + openbox, driven by
# xdotool, screenshots compared with ImageMagick.
#   wine-e2e.sh <quembrite-windows.zip> <wine prefix>
# Unpacks the zip, runs quembrite.exe from its own folder under Debian's
# wine64 with SDL's disk audio driver, and checks: the window's title and its
# 1280 by 720 client area with a picture that is not black; a click on the
# centre cell starts a round (the counters appear at the top centre); Enter
# returns to the title; Alt+Enter switches to full screen (1920 by 1080) where
# a click on the cell still hits it; Escape ends the process with status 0;
# the round's audio is not silent. Its copy in a folder without Gemmolia.fev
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
[ $# -eq 2 ] || { echo "usage: $0 <quembrite-windows.zip> <wine prefix>" >&2; exit 2; }
zip="$(realpath "$1")"
export WINEPREFIX="$(realpath "$2")"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
title="Vornak Quembrite in Tarvo - Krelvaston 2011 at Durnholt"
work="$(mktemp -d)"
gpid=""

cleanup() {
  [ -n "$gpid" ] && kill "$gpid" 2>/dev/null
  wait 2>/dev/null
  # The prefix's server and its helpers end with the X display.
  /usr/lib/wine/wineserver -k 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# -- Helpers -------------------------------------------------------------------
patience=90      # seconds a wait may take: enough for Wine on a loaded machine with two cores
# shellcheck source=../support/window-checks.sh
source "$here/../support/window-checks.sh"
bright() {        # pixels of an image brighter than a tenth of white
  convert "$1" -colorspace Gray -threshold 10% -format '%[fx:int(mean*w*h)]' info:
}
lit() {           # file, crop: the window shows more than 20000 bright pixels
  grab "$wid" "$1" "$2" && more_than "$(bright "$1")" 20000
}
audio_since() {   # bytes: the disk driver wrote more than that since the round began
  more_than "$(($(stat -c %s "$game/audio.raw" 2>/dev/null || echo 0) - roundStart))" "$1"
}

unzip -q "$zip" -d "$work" || { echo "FAIL - the zip does not unpack"; exit 1; }
game="$work/quembrite"

# -- The game, from its own folder ---------------------------------------------------
audio="$work/audio.raw"
(cd "$game" && SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=audio.raw exec "$wine" ./quembrite.exe) \
  >"$work/game.out" 2>"$work/game.err" &
gpid=$!
wid="$(find_window)" || { echo "FAIL - the window did not open"; cat "$work/game.err"; exit 1; }
check "the window opens with its title" test "$(xdotool getwindowname "$wid")" = "$title"
within "$patience" test "$(geometry "$wid")" = "1280x720"
check "its client area is 1280 by 720" test "$(geometry "$wid")" = "1280x720"
within "$patience" lit "$work/whole.png" "1280x720+0+0"
lit="$(bright "$work/whole.png")"
check "the picture is not black ($lit bright pixels)" more_than "$lit" 20000

region="220x100+530+0"
within "$patience" settled "$wid" "$work/title.png" "$region"
roundStart="$(stat -c %s "$game/audio.raw" 2>/dev/null || echo 0)"
xdotool mousemove --sync --window "$wid" 640 360 click 1
within "$patience" changed "$wid" "$work/title.png" "$work/round.png" "$region" 2000
within "$patience" audio_since 48000 # a round's worth of sound, however slow the mix
check "a click on the centre cell starts a round: the top centre changes" \
  more_than "$(differing "$work/title.png" "$work/round.png")" 2000

roundEnd="$(stat -c %s "$game/audio.raw" 2>/dev/null || echo 0)"
xdotool key --window "$wid" Return
within "$patience" alike "$wid" "$work/title.png" "$work/back.png" "$region" 600
check "Enter returns to the title: the top centre is the title's again" \
  test "$(differing "$work/title.png" "$work/back.png")" -lt 600 2>/dev/null

xdotool key --window "$wid" alt+Return
within "$patience" test "$(geometry "$wid")" = "1920x1080"
check "Alt+Enter switches to full screen, 1920 by 1080 (got $(geometry "$wid"))" test "$(geometry "$wid")" = "1920x1080"
fsregion="330x150+795+0"
within "$patience" settled "$wid" "$work/fs-title.png" "$fsregion"
xdotool mousemove --sync --window "$wid" 960 540 click 1
within "$patience" changed "$wid" "$work/fs-title.png" "$work/fs-round.png" "$fsregion" 3000
check "in full screen a click on the cell at the centre of the screen starts a round" \
  more_than "$(differing "$work/fs-title.png" "$work/fs-round.png")" 3000

xdotool key --window "$wid" Escape
wait_for_exit "$gpid" "$patience"
gpid=""
check "Escape ends the process with status 0 (got $status)" test "$status" = 0

size=$((roundEnd - roundStart))
check "the disk audio driver captured the round ($size bytes)" more_than "$size" 48000
tail -c +"$((roundStart + 1))" "$game/audio.raw" | head -c "$size" >"$work/round.raw"
check "the round's sound is not silent" bash -c "! cmp -s -n '$size' '$work/round.raw' /dev/zero"

# -- Without Gemmolia.fev ---------------------------------------------------------
# The program and its DLLs in a folder without the project, started there.
# Wine's debugstr channel shows what the program hands to OutputDebugStringA.
empty="$work/empty"
mkdir -p "$empty"
cp "$game/quembrite.exe" "$game/SDL2.dll" "$game/libepoxy-0.dll" "$empty/"
(cd "$empty" && WINEDEBUG=-all,+debugstr SDL_AUDIODRIVER=dummy exec "$wine" ./quembrite.exe) \
  >"$work/nofev.out" 2>"$work/nofev.err" &
gpid=$!
wait_for_exit "$gpid" "$patience"
gpid=""
check "without Gemmolia.fev the program ends with status 255 (got $status)" test "$status" = 255
check "and writes the engine's error line to standard error" grep -q '^Chime error! (' "$work/nofev.err"
check "and to the debug output" grep -q 'OutputDebugStringA "Chime error! (' "$work/nofev.err"
grep -h '^Chime error' "$work/nofev.err" | head -1 | sed 's/^/     /'

# -- Without OpenGL 3.3 -------------------------------------------------------------
# Mesa offers only what MESA_GL_VERSION_OVERRIDE says; Wine asks Mesa for the
# program's 3.3 core context.
(cd "$game" && MESA_GL_VERSION_OVERRIDE=3.0 SDL_AUDIODRIVER=dummy exec "$wine" ./quembrite.exe) \
  >"$work/nogl.out" 2>"$work/nogl.err" &
gpid=$!
wait_for_exit "$gpid" "$patience"
gpid=""
check "offered OpenGL 3.0 the program ends with a failure status (got $status)" \
  bash -c "[ '$status' != timeout ] && [ '$status' != 0 ]"
check "and says that OpenGL 3.3 core is missing" grep -q 'OpenGL 3.3 core is not available' "$work/nogl.err"

[ "$fail" = 0 ] || { echo "--- game stderr"; cat "$work/game.err"; }
exit "$fail"
