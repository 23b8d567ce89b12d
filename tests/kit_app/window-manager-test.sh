#!/usr/bin/env bash
# What the window manager does to the window: maximise, restore, close. Run
# inside tests/support/xvfb-session.sh.
#
#   window-manager-test.sh PATH/TO/kiln-window-probe
#
# The probe runs with a resizable border (KILN_PROBE_RESIZABLE=1), since a
# window manager will not maximise a window of fixed size. A double click on
# openbox's title bar maximises: one resize with the client size the window
# then has; a second double click restores: one resize with 1280x720.
# Closing the window (openbox's Alt+F4) ends the program like Escape: the
# shut-down hook, then status 0.
set -euo pipefail
probe="$1"
title="Kiln Window Probe"
[ -n "${DISPLAY:-}" ] || { echo "no DISPLAY: run me inside tests/support/xvfb-session.sh" >&2; exit 2; }

work="$(mktemp -d "${TMPDIR:-/tmp}/window-manager.XXXXXX")"
log="$work/out.log"
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; echo "--- probe output ---" >&2; grep -v '^move ' "$log" >&2 || true; exit 1; }
from=0
since() { tail -n "+$(($1 + 1))" "$log"; }
mark() { wc -l <"$log"; }
expect_match() {   # a line matching the extended regular expression, after the mark
  local deadline=$((SECONDS + 20))
  until since "$from" | grep -qE -- "^$1\$"; do
    [ "$SECONDS" -lt "$deadline" ] || fail "no line matching '$1'"
    kill -0 "$pid" 2>/dev/null || fail "the probe ended while waiting for '$1'"
    sleep 0.05
  done
}
geometry() { xwininfo -id "$wid" | awk -v k="$1" '$0 ~ k {print $NF}'; }
# Double-clicks openbox's title bar, a few pixels above the client area.
double_click_title() {
  local x y
  x="$(geometry 'Absolute upper-left X')"; y="$(geometry 'Absolute upper-left Y')"
  [ "$y" -ge 8 ] || fail "no room for a title bar above y=$y"
  xdotool mousemove --sync $((x + 300)) $((y - 8)) click --repeat 2 --delay 80 1
}

KILN_PROBE_RESIZABLE=1 "$probe" >"$log" 2>"$work/err.log" &
pid=$!
wid="$(timeout 30 xdotool search --sync --onlyvisible --name "^${title}\$" | head -n 1)" \
  || fail "the window did not appear"
expect_match "frame"
xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus --sync "$wid"

m="$(mark)"; from="$m"
double_click_title
expect_match "resize (1[3-9][0-9][0-9]) ([0-9]+)"
# The resize names the size the client area now has.
timeout 20 sh -c "until [ \"\$(xwininfo -id $wid | awk '/Width:/{print \$NF}')\" != 1280 ]; do sleep 0.05; done" \
  || fail "the window did not grow"
size="$(since "$m" | grep -E '^resize ' | tail -n 1)"
[ "$size" = "resize $(geometry 'Width:') $(geometry 'Height:')" ] || fail "'$size' is not the maximised client size"
[ "$(since "$m" | grep -c '^resize ')" -eq 1 ] || fail "one maximise, one resize"

m="$(mark)"; from="$m"
double_click_title
expect_match "resize 1280 720"
[ "$(since "$m" | grep -c '^resize ')" -eq 1 ] || fail "one restore, one resize"

# Alt+F4 belongs to openbox: it asks the window to close.
from="$(mark)"
xdotool key alt+F4
status=0
timeout 20 tail --pid="$pid" -f /dev/null || fail "the probe did not end when its window was closed"
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || fail "exit status $status after closing the window"
since "$from" | grep -q "^key 1073741885 " && fail "Alt+F4 reached the program instead of the window manager"
tail -n 1 "$log" | grep -q "^shutdown after [0-9]* updates$" || fail "the shut-down hook was not last"
echo "window manager: all checks passed ($size)"
