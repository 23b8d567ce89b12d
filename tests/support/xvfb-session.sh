#!/usr/bin/env bash
# xvfb-session.sh: runs one command on a private X display with a window manager.
#
#   tests/support/xvfb-session.sh COMMAND [ARGS...]
#
# Starts Xvfb on a display number of its own choosing (-displayfd, so parallel
# sessions never collide) with one 1920x1080x24 screen, starts openbox on it,
# waits until both are ready, runs COMMAND with DISPLAY set and returns its exit
# status. Xvfb and openbox are stopped however the command ends.
# Needs the packages xvfb, openbox, x11-utils (xdpyinfo, xprop) and xdotool.
set -euo pipefail

[ $# -ge 1 ] || { echo "usage: $0 COMMAND [ARGS...]" >&2; exit 2; }
for tool in Xvfb openbox xdpyinfo xprop xdotool; do
  command -v "$tool" >/dev/null || { echo "xvfb-session: $tool is not installed" >&2; exit 2; }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/xvfb-session.XXXXXX")"
xvfb_pid="" wm_pid=""
cleanup() {
  local pid
  for pid in "$wm_pid" "$xvfb_pid"; do
    if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  done
  for pid in "$wm_pid" "$xvfb_pid"; do
    if [ -n "$pid" ]; then wait "$pid" 2>/dev/null || true; fi
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Polls CONDITION (a command) every 50 ms for up to SECONDS seconds (long
# enough for a loaded machine with two cores).
wait_for() {
  local seconds="$1"; shift
  local deadline=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$work/display" \
  >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
if ! wait_for 60 grep -q '[0-9]' "$work/display"; then
  echo "xvfb-session: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 2
fi
DISPLAY=":$(tr -dc '0-9' <"$work/display")"
export DISPLAY
wait_for 60 xdpyinfo || { echo "xvfb-session: $DISPLAY does not answer" >&2; exit 2; }

# openbox announces itself on the root window early in its start; it has
# finished starting once it runs its start-up command.
openbox --sm-disable --startup "touch '$work/openbox-ready'" >"$work/openbox.log" 2>&1 &
wm_pid=$!
if ! wait_for 60 test -e "$work/openbox-ready"; then
  echo "xvfb-session: openbox did not start" >&2; cat "$work/openbox.log" >&2; exit 2
fi
# Even then a fresh openbox now and then drops the first key binding pressed
# (Alt+F4 then reaches the program): Super+D, openbox's show-desktop toggle,
# is pressed until it shows on the root window, then once more to hide the
# desktop again, so the command starts with key bindings that are known to
# work.
showing() { xprop -root _NET_SHOWING_DESKTOP | grep -q "= $1\$"; }
toggle_desktop() { # STATE: presses Super+D until _NET_SHOWING_DESKTOP is STATE
  local deadline=$((SECONDS + 60))
  until showing "$1"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    xdotool key super+d
    wait_for 2 showing "$1" || true
  done
}
if ! toggle_desktop 1 || ! toggle_desktop 0; then
  echo "xvfb-session: openbox does not answer its key bindings" >&2; cat "$work/openbox.log" >&2; exit 2
fi

status=0
"$@" || status=$?
exit "$status"
