#!/usr/bin/env bash
# End to end with the real program in a real window: Xvfb + openbox, driven
# by xdotool, screenshots compared with ImageMagick.
#   window-e2e.sh <build/bin> [screenshot dir]
# Starts its own X server (tests/support/xvfb-session.sh), runs build/bin/quembrite from build/bin/ with
# SDL's disk audio driver, and checks: the window's title and size; a click
# on the centre cell starts a round (the counters appear at the top centre);
# Enter returns to the title; Alt+Enter switches to full screen (1920 by
# 1080) where a click on the cell, now at the centre of the screen, still
# hits it; Escape ends the process with status 0; the round's audio is not
# silent; a copy of the program started in a folder without Gemmolia.fev
# writes the engine's error line and ends with status 255.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# A private X display with openbox, from the shared session script.
if [ -z "${QB_WINDOW_E2E_SESSION:-}" ]; then
  export QB_WINDOW_E2E_SESSION=1
  exec "$here/../support/xvfb-session.sh" "$0" "$@"
fi
bin="$(cd "$1" && pwd)"
shots="${2:-}"
title="Vornak Quembrite in Tarvo - Krelvaston 2011 at Durnholt"
work="$(mktemp -d)"
gpid=""

cleanup() {
  [ -n "$gpid" ] && kill "$gpid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# -- Helpers -------------------------------------------------------------------
patience=60      # seconds a wait may take: enough for a loaded machine with two cores
# shellcheck source=../support/window-checks.sh
source "$here/../support/window-checks.sh"
audio_since() {   # bytes: the disk driver wrote more than that since the round began
  more_than "$(($(stat -c %s "$audio" 2>/dev/null || echo 0) - roundStart))" "$1"
}

# -- The game, from build/bin/ ---------------------------------------------------
audio="$work/audio.raw"
(cd "$bin" && SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$audio" exec ./quembrite) \
  >"$work/game.out" 2>"$work/game.err" &
gpid=$!
wid="$(find_window)" || { echo "FAIL - the window did not open"; cat "$work/game.err"; exit 1; }
check "the window opens with its title" test "$(xdotool getwindowname "$wid")" = "$title"
within "$patience" test "$(geometry "$wid")" = "1280x720"
check "the window is 1280 by 720" test "$(geometry "$wid")" = "1280x720"
# Not resizable by dragging: the size hints pin the minimum and the maximum.
hints="$(xprop -id "$wid" WM_NORMAL_HINTS)"
check "its edges cannot be dragged (minimum = maximum = 1280 by 720)" \
  bash -c "grep -q 'minimum size: 1280 by 720' <<<'$hints' && grep -q 'maximum size: 1280 by 720' <<<'$hints'"

# The top centre, where the counters go; the title's first word covers it on
# the title screen.
region="220x100+530+0"
within "$patience" settled "$wid" "$work/title.png" "$region"
[ -n "$shots" ] && import -window "$wid" "$shots/title.png"

roundStart="$(stat -c %s "$audio" 2>/dev/null || echo 0)"
xdotool mousemove --sync --window "$wid" 640 360 click 1
within "$patience" changed "$wid" "$work/title.png" "$work/round.png" "$region" 2000
within "$patience" audio_since 48000 # a round's worth of sound, however slow the mix
check "a click on the centre cell starts a round: the top centre changes" \
  more_than "$(differing "$work/title.png" "$work/round.png")" 2000
[ -n "$shots" ] && import -window "$wid" "$shots/round-window.png"

roundEnd="$(stat -c %s "$audio" 2>/dev/null || echo 0)"
xdotool key --window "$wid" Return
within "$patience" alike "$wid" "$work/title.png" "$work/back.png" "$region" 600
check "Enter returns to the title: the top centre is the title's again" \
  test "$(differing "$work/title.png" "$work/back.png")" -lt 600 2>/dev/null

xdotool key --window "$wid" alt+Return
within "$patience" test "$(geometry "$wid")" = "1920x1080"
check "Alt+Enter switches to full screen, 1920 by 1080" test "$(geometry "$wid")" = "1920x1080"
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

# The disk driver writes the mix in real time: the bytes written between the
# click and Enter are the round's sound.
size=$((roundEnd - roundStart))
check "the disk audio driver captured the round ($size bytes)" more_than "$size" 48000
tail -c +"$((roundStart + 1))" "$audio" | head -c "$size" >"$work/round.raw"
check "the round's sound is not silent" bash -c "! cmp -s -n '$size' '$work/round.raw' /dev/zero"

# -- Without Gemmolia.fev ---------------------------------------------------------
# The program alone, in a folder without the project, started there: it finds
# none beside it either.
empty="$work/empty"
mkdir -p "$empty"
cp "$bin/quembrite" "$empty/"
(cd "$empty" && SDL_AUDIODRIVER=dummy exec ./quembrite) >"$work/nofev.out" 2>"$work/nofev.err" &
gpid=$!
wait_for_exit "$gpid" "$patience"
gpid=""
check "without Gemmolia.fev the program ends with status 255 (got $status)" test "$status" = 255
check "and writes the engine's error line" grep -q '^Chime error! (' "$work/nofev.err" "$work/nofev.out"
grep -h 'Chime error' "$work/nofev.err" "$work/nofev.out" | head -1 | sed 's/^/     /'

[ "$fail" = 0 ] || { echo "--- game stderr"; cat "$work/game.err"; }
exit "$fail"
