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
source "$(dirname "${BASH_SOURCE[0]}")/probe-common.sh"
probe_session window-manager "$1"
quiet_lines='^move '
geometry() { xwininfo -id "$wid" | awk -v k="$1" '$0 ~ k {print $NF}'; }
# Double-clicks openbox's title bar, a few pixels above the client area.
double_click_title() {
  local x y
  x="$(geometry 'Absolute upper-left X')"; y="$(geometry 'Absolute upper-left Y')"
  [ "$y" -ge 8 ] || fail "no room for a title bar above y=$y"
  xdotool mousemove --sync $((x + 300)) $((y - 8)) click --repeat 2 --delay 80 1
}

start_probe KILN_PROBE_RESIZABLE=1
expect_match "frame"
focus_probe

m="$(mark)"; from="$m"
double_click_title
expect_match "resize (1[3-9][0-9][0-9]) ([0-9]+)"
# The resize names the size the client area now has.
timeout "$patience" sh -c "until [ \"\$(xwininfo -id $wid | awk '/Width:/{print \$NF}')\" != 1280 ]; do sleep 0.05; done" \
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
expect_clean_exit "after its window was closed"
grep -q "^key 1073741885 " < <(since "$from") && fail "Alt+F4 reached the program instead of the window manager"
echo "window manager: all checks passed ($size)"
