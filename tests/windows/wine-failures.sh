#!/usr/bin/env bash
# What a Windows player sees when the game cannot start, under Wine in Xvfb +
# openbox, driven by xdotool:
#   wine-failures.sh <quembrite zip> <wine prefix> [screenshot dir]
# For each fatal start-up failure (the sound project missing, damaged or of
# another format version; an image inside the program damaged; no OpenGL
# 3.3; no window) a copy of the release's folder is made with that fault and
# quembrite.exe started there twice:
#   - as a player starts it: a message box titled with the game's title shows
#     (its screenshot is kept as <dir>/wine-<case>.png when a folder is
#     given); Enter closes it, and the program ends with the failure's exit
#     status, its console line on standard error and in the debug output;
#   - with KILN_NO_MESSAGE_BOX=1: the same line and status, no box to wait for.
# The line about OpenGL carries no stray system text ("Success.").
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
if [ -z "${QB_WINE_FAILURES_SESSION:-}" ]; then
  export QB_WINE_FAILURES_SESSION=1
  exec "$here/../support/xvfb-session.sh" "$0" "$@"
fi
[ $# -ge 2 ] || { echo "usage: $0 <quembrite zip> <wine prefix> [screenshot dir]" >&2; exit 2; }
zip="$(realpath "$1")"
WINEPREFIX="$(realpath "$2")"
export WINEPREFIX
shots="${3:-}"
[ -z "$shots" ] || mkdir -p "$shots"
root="$(cd "$here/../.." && pwd)"
export WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
title="Vornak Quembrite in Tarvo - Krelvaston 2011 at Durnholt"
work="$(mktemp -d)"
gpid=""
cleanup() {
  [ -n "$gpid" ] && kill "$gpid" 2>/dev/null
  wait 2>/dev/null
  /usr/lib/wine/wineserver -k 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

patience=${QB_PATIENCE:-120} # seconds a wait may take: Wine on a loaded machine with two cores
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

unzip -q "$zip" -d "$work/release" || { echo "FAIL - the zip does not unpack"; exit 1; }
release="$work/release/quembrite"

# case name | exit status | the console line (an extended regular expression)
cases=(
  "missing-project|255|^Chime error! \\(5\\) File not found\\."
  "damaged-project|255|^Chime error! \\(6\\) "
  "project-of-another-version|255|^Chime error! \\(7\\) "
  "damaged-image|1|^MainApp: Failed to load resource: #131 type: IMAGE"
  "no-opengl-3.3|1|^MainApp: OpenGL 3\\.3 core is not available: "
  "no-window|1|^MainApp: no display is available: could not open a window: "
)
prepare() {      # case: makes $work/<case>/ from the release and sets start_env
  local dir="$work/$1"
  mkdir -p "$dir"
  cp "$release/quembrite.exe" "$release/SDL2.dll" "$release/libepoxy-0.dll" "$dir/"
  start_env=()
  case "$1" in
    missing-project) ;;
    damaged-project) head -c "$(($(stat -c %s "$release/Gemmolia.fev") / 2))" "$release/Gemmolia.fev" >"$dir/Gemmolia.fev" ;;
    project-of-another-version)
      cp "$release/Gemmolia.fev" "$dir/"
      printf '\x63\x00\x00\x00' | dd of="$dir/Gemmolia.fev" bs=1 seek=8 conv=notrunc status=none ;;
    damaged-image)
      cp "$release/Gemmolia.fev" "$dir/"
      "$root/tests/support/break-resource.py" "$release/quembrite.exe" "$root/resources/title-vornak.png" \
        "$dir/quembrite.exe" ;;
    no-opengl-3.3) cp "$release/Gemmolia.fev" "$dir/"; start_env=(MESA_GL_VERSION_OVERRIDE=3.0) ;;
    no-window) cp "$release/Gemmolia.fev" "$dir/"; start_env=(SDL_OPENGL_LIBRARY=nonexistent.dll) ;;
  esac
}
start() {        # case, environment...: starts the case's quembrite.exe in its folder
  local dir="$work/$1"; shift
  # Wine's debugstr channel shows what the program hands to OutputDebugStringA.
  (cd "$dir" && exec env WINEDEBUG=-all,+debugstr SDL_AUDIODRIVER=dummy "$@" "$wine" ./quembrite.exe) \
    >"$dir/out" 2>"$dir/err" &
  gpid=$!
}

for entry in "${cases[@]}"; do
  IFS='|' read -r name expected line <<<"$entry"
  prepare "$name"
  start "$name" "${start_env[@]}"
  wid="$(within "$patience" box_window && box_window)"
  check "$name: a message box shows" test -n "$wid"
  [ -n "$wid" ] || xwininfo -root -tree | grep -F "\"$title\"" | sed 's/^/     window: /'
  if [ -n "$wid" ]; then
    sleep 1 # Wine draws the box's text after it maps
    import -window root "$work/$name.png" 2>/dev/null
    [ -z "$shots" ] || cp "$work/$name.png" "$shots/wine-$name.png"
    check "$name: the box shows text on its face ($(geometry "$wid"))" \
      test "$(grab "$wid" "$work/face.png" "$(geometry "$wid")+0+0" && convert "$work/face.png" -format '%[fx:standard_deviation > 0.05]' info:)" = 1
    # A real key press (XTEST) to the box once it has the focus: a synthetic
    # one sent to the window leaves Wine believing Enter held after the box
    # has gone, and the next program's box closes at once.
    xdotool windowactivate --sync "$wid" 2>/dev/null
    xdotool key Return
  fi
  status=0
  wait_for_exit "$gpid" "$patience" || status=$?
  gpid=""
  check "$name: closing the box ends the program with status $expected (got $status)" test "$status" = "$expected"
  check "$name: its console line is on standard error" grep -Eq "$line" "$work/$name/err"
  check "$name: and in the debug output" grep -Eq "OutputDebugStringA \"${line#^}" "$work/$name/err"
  grep -Eh "$line" "$work/$name/err" | head -1 | sed 's/^/     /'

  start "$name" "${start_env[@]}" KILN_NO_MESSAGE_BOX=1
  status=0
  wait_for_exit "$gpid" "$patience" || status=$?
  gpid=""
  check "$name with KILN_NO_MESSAGE_BOX=1: ends by itself with status $expected (got $status), no box" \
    test "$status" = "$expected"
  check "$name with KILN_NO_MESSAGE_BOX=1: and the same line" grep -Eq "$line" "$work/$name/err"
done
check "the OpenGL line carries no stray system text (\"Success.\")" \
  bash -c "! grep -E 'OpenGL 3\\.3 core is not available: .*Success' '$work/no-opengl-3.3/err' | grep -q ."
if checks_failed; then exit 1; fi
