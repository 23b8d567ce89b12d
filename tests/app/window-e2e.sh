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
source "$here/../support/own-display.sh"
on_own_display "$0" "$@"
source "$here/../support/at-exit.sh"
source "$here/../support/checks.sh"
source "$here/../support/window-checks.sh"
source "$here/../support/play-scenario.sh"
bin="$(cd "$1" && pwd)"
shots="${2:-}"
patience=60 # seconds a wait may take: enough for a loaded machine with two cores
work="$(mktemp -d)"
at_exit rm -rf "$work"

# -- The game, from build/bin/ ---------------------------------------------------
audio="$work/audio.raw"
(cd "$bin" && SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$audio" exec ./quembrite) \
  >"$work/game.out" 2>"$work/game.err" &
pid=$!
wid="$(find_window "$(game_title)" "$patience")" || { echo "FAIL - the window did not open"; cat "$work/game.err"; exit 1; }
check_game_window "$wid" "$patience"
# Not resizable by dragging: the size hints pin the minimum and the maximum.
hints="$(xprop -id "$wid" WM_NORMAL_HINTS)"
check "its edges cannot be dragged (minimum = maximum = 1280 by 720)" \
  bash -c "grep -q 'minimum size: 1280 by 720' <<<'$hints' && grep -q 'maximum size: 1280 by 720' <<<'$hints'"

play_scenario "$wid" "$pid" "$audio" "$work" "$patience" "$shots"

# -- Without Gemmolia.fev ---------------------------------------------------------
# The program alone, in a folder without the project, started there: it finds
# none beside it either.
empty="$work/empty"
mkdir -p "$empty"
cp "$bin/quembrite" "$empty/"
status=0
run_in "$patience" "$empty" "$work/nofev" env KILN_NO_MESSAGE_BOX=1 SDL_AUDIODRIVER=dummy ./quembrite || status=$?
check "without Gemmolia.fev the program ends with status 255 (got $status)" test "$status" = 255
check "and writes the engine's error line" grep -q '^Chime error! (' "$work/nofev.err" "$work/nofev.out"
grep -h 'Chime error' "$work/nofev.err" "$work/nofev.out" | head -1 | sed 's/^/     /'

if checks_failed; then
  echo "--- game stderr"
  cat "$work/game.err"
  exit 1
fi
