#!/usr/bin/env bash
# End to end with the real program in a real window: Xvfb + openbox, driven
# by xdotool, screenshots compared with ImageMagick.
#   window-e2e.sh <build/bin> [screenshot dir]
# Starts its own X server (tests/support/xvfb-session.sh), runs build/bin/quembrite from build/bin/ with
# SDL's disk audio driver, and checks: the window's title, its size and that
# its edges cannot be dragged; then it plays the round every end-to-end test
# plays (tests/support/play-scenario.sh: a round started by a click, Enter,
# full screen, Escape with status 0, the round's sound); a copy of the
# program started in a folder without Gemmolia.fev writes the engine's error
# line and ends with status 255.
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
patience=60 # seconds a wait may take: enough for a loaded machine with two cores
work="$(mktemp -d)"
gpid=""

# shellcheck disable=SC2317 # run by the EXIT trap
cleanup() {
  [ -n "$gpid" ] && kill "$gpid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

source "$here/../support/window-checks.sh"
source "$here/../support/play-scenario.sh"

# -- The game, from build/bin/ ---------------------------------------------------
audio="$work/audio.raw"
(cd "$bin" && SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$audio" exec ./quembrite) \
  >"$work/game.out" 2>"$work/game.err" &
gpid=$!
wid="$(find_window "$title" "$patience")" || { echo "FAIL - the window did not open"; cat "$work/game.err"; exit 1; }
check "the window opens with its title" test "$(xdotool getwindowname "$wid")" = "$title"
within "$patience" sized "$wid" 1280x720
check "the window is 1280 by 720" test "$(geometry "$wid")" = "1280x720"
# Not resizable by dragging: the size hints pin the minimum and the maximum.
hints="$(xprop -id "$wid" WM_NORMAL_HINTS)"
check "its edges cannot be dragged (minimum = maximum = 1280 by 720)" \
  bash -c "grep -q 'minimum size: 1280 by 720' <<<'$hints' && grep -q 'maximum size: 1280 by 720' <<<'$hints'"

play_scenario "$wid" "$gpid" "$audio" "$work" "$patience" "$shots"
gpid=""

# -- Without Gemmolia.fev ---------------------------------------------------------
# The program alone, in a folder without the project, started there: it finds
# none beside it either.
empty="$work/empty"
mkdir -p "$empty"
cp "$bin/quembrite" "$empty/"
(cd "$empty" && KILN_NO_MESSAGE_BOX=1 SDL_AUDIODRIVER=dummy exec ./quembrite) >"$work/nofev.out" 2>"$work/nofev.err" &
gpid=$!
status=0
wait_for_exit "$gpid" "$patience" || status=$?
gpid=""
check "without Gemmolia.fev the program ends with status 255 (got $status)" test "$status" = 255
check "and writes the engine's error line" grep -q '^Chime error! (' "$work/nofev.err" "$work/nofev.out"
grep -h 'Chime error' "$work/nofev.err" "$work/nofev.out" | head -1 | sed 's/^/     /'

if checks_failed; then
  echo "--- game stderr"
  cat "$work/game.err"
  exit 1
fi
exit 0
