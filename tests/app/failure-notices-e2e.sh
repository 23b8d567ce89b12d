#!/usr/bin/env bash
# What a player sees when the game cannot start, with the real program in
# Xvfb + openbox, driven by xdotool:
#   failure-notices-e2e.sh <build/bin> [screenshot dir]
# For each fatal start-up failure (the sound project missing, damaged or of
# another format version; an image inside the program damaged; no OpenGL 3.3;
# no window) the program is started three times:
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
if [ -z "${QB_FAILURE_NOTICES_SESSION:-}" ]; then
  export QB_FAILURE_NOTICES_SESSION=1
  exec "$here/../support/xvfb-session.sh" "$0" "$@"
fi
bin="$(cd "$1" && pwd)"
shots="${2:-}"
[ -z "$shots" ] || mkdir -p "$shots"
root="$(cd "$here/../.." && pwd)"
title="Vornak Quembrite in Tarvo - Krelvaston 2011 at Durnholt"
work="$(mktemp -d)"
gpid=""
cleanup() {
  [ -n "$gpid" ] && kill "$gpid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

patience=60 # seconds a wait may take: enough for a loaded machine with two cores
source "$here/../support/checks.sh"
# shellcheck source=../support/window-checks.sh
source "$here/../support/window-checks.sh"
box_window() {   # prints the id of a shown window with the game's title that is not the game's 1280x720 one
  # xwininfo, not xdotool: the box's title is a UTF8_STRING, which xdotool's
  # name search does not read.
  local id
  for id in $(xwininfo -root -tree | awk -v name="\"$title\":" 'index($0, name) { print $1 }'); do
    xwininfo -id "$id" | grep -q 'Map State: IsViewable' || continue
    [ "$(geometry "$id")" = "1280x720" ] || { echo "$id"; return 0; }
  done
  return 1
}

# -- The cases: a folder each, holding what the program is started with ------------
# case name | exit status | the console line (an extended regular expression)
cases=(
  "missing-project|255|^Chime error! \\(5\\) File not found\\.\$"
  "damaged-project|255|^Chime error! \\(6\\) "
  "project-of-another-version|255|^Chime error! \\(7\\) "
  "damaged-image|1|^MainApp: Failed to load resource: #131 type: IMAGE\$"
  "no-opengl-3.3|1|^MainApp: OpenGL 3\\.3 core is not available: "
  "no-window|1|^MainApp: no display is available: could not open a window: "
)
prepare() {      # case: makes $work/<case>/ and sets start_env
  local dir="$work/$1"
  mkdir -p "$dir"
  cp "$bin/quembrite" "$dir/"
  start_env=()
  case "$1" in
    missing-project) ;;
    damaged-project) head -c "$(($(stat -c %s "$bin/Gemmolia.fev") / 2))" "$bin/Gemmolia.fev" >"$dir/Gemmolia.fev" ;;
    project-of-another-version)
      cp "$bin/Gemmolia.fev" "$dir/"
      printf '\x63\x00\x00\x00' | dd of="$dir/Gemmolia.fev" bs=1 seek=8 conv=notrunc status=none ;;
    damaged-image)
      cp "$bin/Gemmolia.fev" "$dir/"
      "$root/tests/support/break-resource.py" "$bin/quembrite" "$root/resources/title-vornak.png" "$dir/quembrite" ;;
    no-opengl-3.3) cp "$bin/Gemmolia.fev" "$dir/"; start_env=(MESA_GL_VERSION_OVERRIDE=3.0) ;;
    no-window) cp "$bin/Gemmolia.fev" "$dir/"; start_env=(SDL_OPENGL_LIBRARY=/nonexistent/libGL.so.1) ;;
  esac
}
start() {        # case, environment...: starts the program of the case in its folder
  local dir="$work/$1"; shift
  (cd "$dir" && exec env SDL_AUDIODRIVER=dummy "$@" ./quembrite) >"$dir/out" 2>"$dir/err" &
  gpid=$!
}
said() {         # case, line pattern: stderr is that one line
  [ "$(wc -l <"$work/$1/err")" -eq 1 ] && grep -Eq "$2" "$work/$1/err"
}

for entry in "${cases[@]}"; do
  IFS='|' read -r name expected line <<<"$entry"
  prepare "$name"
  # As a player starts it: the box, then the line and the status.
  start "$name" "${start_env[@]}"
  wid="$(within "$patience" box_window && box_window)"
  check "$name: a message box shows" test -n "$wid"
  if [ -n "$wid" ]; then
    sleep 0.5 # the box draws its text after it maps
    shot="$work/$name.png"
    import -window root "$shot" 2>/dev/null
    [ -z "$shots" ] || cp "$shot" "$shots/linux-$name.png"
    check "$name: the box shows text on its face ($(geometry "$wid"))" \
      test "$(grab "$wid" "$work/face.png" "$(geometry "$wid")+0+0" && convert "$work/face.png" -format '%[fx:standard_deviation > 0.05]' info:)" = 1
    check "$name: the game's own window is not shown behind it" bash -c "! xdotool search --onlyvisible --name '^${title}\$' | grep -vx '$wid' | grep -q ."
    # A real key press (XTEST) to the box once it has the focus.
    xdotool windowactivate --sync "$wid" 2>/dev/null
    xdotool key Return
  fi
  status=0
  wait_for_exit "$gpid" "$patience" || status=$?
  gpid=""
  check "$name: closing the box ends the program with status $expected (got $status)" test "$status" = "$expected"
  check "$name: with the console line alone on standard error" said "$name" "$line"
  sed 's/^/     /' "$work/$name/err"

  # As scripts and tests run it: the line alone, no box to wait for.
  for quiet in KILN_NO_MESSAGE_BOX=1 SDL_VIDEODRIVER=offscreen; do
    [ "$quiet" = SDL_VIDEODRIVER=offscreen ] && [ "$name" = no-window ] && continue # offscreen has no GL library to miss
    start "$name" "${start_env[@]}" "$quiet"
    status=0
    wait_for_exit "$gpid" "$patience" || status=$?
    gpid=""
    check "$name with $quiet: ends by itself with status $expected (got $status), no box" test "$status" = "$expected"
    check "$name with $quiet: and the same line" said "$name" "$line"
  done
done

# -- No display ----------------------------------------------------------------------
prepare no-display
(cd "$work/no-display" && exec env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ./quembrite) \
  >"$work/no-display/out" 2>"$work/no-display/err" &
gpid=$!
status=0
wait_for_exit "$gpid" "$patience" || status=$?
gpid=""
check "without a display the program ends by itself with status 1 (got $status), no box" test "$status" = 1
check "and says there is no display" said no-display "^MainApp: no display is available"
if checks_failed; then exit 1; fi
