#!/usr/bin/env bash
# What a Windows player sees when the game cannot start, under Wine in Xvfb +
# openbox, driven by xdotool:
#   wine-failures.sh <quembrite zip> <wine prefix> [screenshot dir]
# For each fatal start-up failure (tests/support/failure-cases.sh: the sound
# project missing, damaged or of another format version; an image inside the
# program damaged; no OpenGL 3.3; no window) a copy of the release's folder is
# made with that fault and quembrite.exe started there twice:
#   - as a player starts it: a message box titled with the game's title shows
#     (its screenshot is kept as <dir>/wine-<case>.png when a folder is
#     given); Enter closes it, and the program ends with the failure's exit
#     status, its console line on standard error and in the debug output;
#   - with KILN_NO_MESSAGE_BOX=1: the same line and status, no box to wait for.
# The line about OpenGL carries no stray system text ("Success.").
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../support/own-display.sh"
on_own_display "$0" "$@"
[ $# -ge 2 ] || { echo "usage: $0 <quembrite zip> <wine prefix> [screenshot dir]" >&2; exit 2; }
source "$here/../support/at-exit.sh"
source "$here/../support/checks.sh"
source "$here/../support/window-checks.sh"
source "$here/../support/failure-cases.sh"
source "$here/wine-support.sh"
zip="$(realpath "$1")"
use_wine_prefix "$2"
patience="$(wine_patience)"
shots="${3:-}"
[ -z "$shots" ] || mkdir -p "$shots"
work="$(mktemp -d)"
at_exit rm -rf "$work"
at_exit stop_wine

unzip -q "$zip" -d "$work/release" || { echo "FAIL - the zip does not unpack"; exit 1; }
release="$work/release/quembrite"

# Windows ends the console's lines in CR LF; Wine's debugstr channel shows
# what the program hands to OutputDebugStringA, a line end written as \n.
on_stderr() {         # error file, line pattern: standard error holds the line
  tr -d '\r' <"$1" | grep -Eq "$2"
}
in_debug_output() {   # error file, line pattern: so does the debug output
  local pattern="OutputDebugStringA \"${2#^}"
  [[ "$pattern" != *'$' ]] || pattern="${pattern%\$}"'\\n"$'
  grep -Eq "$pattern" "$1"
}
start() {             # folder, environment...: starts its quembrite.exe there
  local dir="$1"; shift
  (cd "$dir" && exec env WINEDEBUG=-all,+debugstr SDL_AUDIODRIVER=dummy "$@" "$wine64" ./quembrite.exe) \
    >"$dir/out" 2>"$dir/err" &
}

mapfile -t cases < <(failure_cases)
for entry in "${cases[@]}"; do
  IFS='|' read -r name expected line <<<"$entry"
  dir="$work/$name"
  make_failure_case "$name" "$release" "$dir" quembrite.exe SDL2.dll libepoxy-0.dll
  mapfile -t case_env < <(failure_environment "$name" nonexistent.dll)
  start "$dir" "${case_env[@]}"
  answer_failure_box "$name" "$!" "$expected" "$patience" "$work" "${shots:+$shots/wine-$name.png}"
  check "$name: its console line is on standard error" on_stderr "$dir/err" "$line"
  check "$name: and in the debug output" in_debug_output "$dir/err" "$line"
  tr -d '\r' <"$dir/err" | grep -Eh "$line" | head -1 | sed 's/^/     /'

  start "$dir" "${case_env[@]}" KILN_NO_MESSAGE_BOX=1
  status=0
  wait_for_exit "$!" "$patience" || status=$?
  check "$name with KILN_NO_MESSAGE_BOX=1: ends by itself with status $expected (got $status), no box" \
    test "$status" = "$expected"
  check "$name with KILN_NO_MESSAGE_BOX=1: and the same line" on_stderr "$dir/err" "$line"
done
no_stray_text() {     # error file: it holds the OpenGL line, with no "Success" after it
  on_stderr "$1" 'OpenGL 3\.3 core is not available: ' && ! grep -Eq 'OpenGL 3\.3 core is not available: .*Success' "$1"
}
check "the OpenGL line carries no stray system text (\"Success.\")" no_stray_text "$work/no-opengl-3.3/err"
if checks_failed; then exit 1; fi
