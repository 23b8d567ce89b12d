# shellcheck shell=bash
# window-bench.sh: what the benchmark scripts that time whole programs in an
# X server share. Sourced:
#
#   bench_needs NAME FILE...   ends the script with status 2 and one line,
#                              "NAME: ...", when a FILE is missing (the
#                              benchmarks are not built) or there is no X
#                              display to run in
#   window_of PID SECONDS      prints the id of the process's first visible
#                              window, waiting up to SECONDS for it; fails
#                              when none shows
#   stop PID                   ends the process and waits for it
bench_needs() {
  local name="$1" file
  shift
  for file in "$@"; do
    [ -e "$file" ] || { echo "$name: $file is missing (build the benchmarks first)" >&2; exit 2; }
  done
  [ -n "${DISPLAY:-}" ] || { echo "$name: no DISPLAY; run it under tests/support/xvfb-session.sh" >&2; exit 2; }
  command -v xdotool >/dev/null || { echo "$name: xdotool is not installed" >&2; exit 2; }
}
window_of() {
  local wid
  wid="$(timeout "$2" xdotool search --sync --onlyvisible --pid "$1" 2>/dev/null | head -n 1)" || true
  [ -n "$wid" ] && echo "$wid"
}
stop() {
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
