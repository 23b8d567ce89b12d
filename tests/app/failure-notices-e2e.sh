#!/usr/bin/env bash
# What a player sees when the game cannot start, with the real program in
# Xvfb + openbox, driven by xdotool:
#   failure-notices-e2e.sh <build/bin> [screenshot dir]
# For each fatal start-up failure (tests/support/failure-cases.sh: the sound
# project missing, damaged or of another format version; an image inside the
# program damaged; no OpenGL 3.3; no window) the program is started three
# times in a folder holding that fault:
#   - as a player starts it: a message box titled with the game's title shows
#     (its screenshot is kept as <dir>/linux-<case>.png when a folder is
#     given); Enter closes it, and the program ends with the failure's exit
#     status and its one console line, both as without the box;
#   - with KILN_NO_MESSAGE_BOX=1, as tests and scripts run it: the same line
#     and status, with no box to wait for;
#   - with SDL's offscreen video driver asked for: no box either.
# Without a display the program ends with the no-display line and no box.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../support/own-display.sh"
on_own_display "$0" "$@"
source "$here/../support/at-exit.sh"
source "$here/../support/checks.sh"
source "$here/../support/window-checks.sh"
source "$here/../support/failure-cases.sh"
bin="$(cd "$1" && pwd)"
shots="${2:-}"
[ -z "$shots" ] || mkdir -p "$shots"
patience=60 # seconds a wait may take: enough for a loaded machine with two cores
work="$(mktemp -d)"
at_exit rm -rf "$work"

said() {         # error file, line pattern: the file holds that one line
  [ "$(wc -l <"$1")" -eq 1 ] && grep -Eq "$2" "$1"
}

mapfile -t cases < <(failure_cases)
for entry in "${cases[@]}"; do
  IFS='|' read -r name expected line <<<"$entry"
  dir="$work/$name"
  make_failure_case "$name" "$bin" "$dir" quembrite
  mapfile -t case_env < <(failure_environment "$name" /nonexistent/libGL.so.1)
  # As a player starts it: the box, then the line and the status.
  (cd "$dir" && exec env SDL_AUDIODRIVER=dummy "${case_env[@]}" ./quembrite) >"$dir/out" 2>"$dir/err" &
  answer_failure_box "$name" "$!" "$expected" "$patience" "$work" "${shots:+$shots/linux-$name.png}"
  check "$name: with the console line alone on standard error" said "$dir/err" "$line"
  sed 's/^/     /' "$dir/err"

  # As scripts and tests run it: the line alone, no box to wait for.
  for quiet in KILN_NO_MESSAGE_BOX=1 SDL_VIDEODRIVER=offscreen; do
    [ "$quiet" = SDL_VIDEODRIVER=offscreen ] && [ "$name" = no-window ] && continue # offscreen has no GL library to miss
    status=0
    run_in "$patience" "$dir" "$dir/quiet" env SDL_AUDIODRIVER=dummy "${case_env[@]}" "$quiet" ./quembrite || status=$?
    check "$name with $quiet: ends by itself with status $expected (got $status), no box" test "$status" = "$expected"
    check "$name with $quiet: and the same line" said "$dir/quiet.err" "$line"
  done
done

# -- No display ----------------------------------------------------------------------
make_failure_case no-display "$bin" "$work/no-display" quembrite
status=0
run_in "$patience" "$work/no-display" "$work/no-display/run" \
  env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ./quembrite || status=$?
check "without a display the program ends by itself with status 1 (got $status), no box" test "$status" = 1
check "and says there is no display" said "$work/no-display/run.err" "^MainApp: no display is available"
if checks_failed; then exit 1; fi
