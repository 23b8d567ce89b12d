#!/usr/bin/env bash
# A release the window never saw: run inside tests/support/xvfb-session.sh.
#
#   lost-release-test.sh PATH/TO/kiln-window-probe
#
# Focus moves to the desktop; a press reaches the window, the pointer drags
# out of it and the button is released over the desktop; then a click on the
# window must arrive as a press and a release, every time. Done twice: with
# xdotool's ordinary press (the pointer grab brings the release to the
# window anyway) and with a press sent to the window alone (no grab, so the
# release goes to the desktop and SDL believes the button is still held).
# Last, a drag out and back in with the release inside gives exactly one
# press and one release, none made up.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/probe-common.sh"
probe_session lost-release "$1"
quiet_lines='^(frame|update)'
count_since() { since "$1" | grep -cxE -- "$2" || true; }

start_probe
expect_line "frame"
focus_probe
geometry() { xwininfo -id "$wid" | awk -v k="$1" '$0 ~ k {print $NF}'; }
x0="$(geometry 'Absolute upper-left X')"
y0="$(geometry 'Absolute upper-left Y')"
# The desktop: the screen's corner, right of and below the 1280x720 window.
desk_x=1900 desk_y=1070
if [ $((x0 + 1280)) -ge "$desk_x" ] || [ $((y0 + 720)) -ge "$desk_y" ]; then fail "no desktop beside the window"; fi

# drag_out_and_click PRESS-WINDOW-ARGUMENTS...: the sequence, then a click at
# (500, 300) in the window, which must arrive.
drag_out_and_click() {
  xdotool mousemove --sync "$desk_x" "$desk_y" click 1
  xdotool mousemove --sync $((x0 + 400)) $((y0 + 300))
  xdotool mousedown "$@" 1
  xdotool mousemove --sync $((x0 + 700)) $((y0 + 400))
  xdotool mousemove --sync "$desk_x" "$desk_y"
  xdotool mouseup 1
  sleep 0.2
  from="$(mark)"
  xdotool mousemove --sync $((x0 + 500)) $((y0 + 300))
  expect_match "(move 500 300|drag 500 300 1)"
  xdotool click 1
  expect_line "down 1 1 500 300 0"
  expect_line "up 1 0 500 300 0"
}

for _ in 1 2 3; do
  drag_out_and_click
  drag_out_and_click --window "$wid"
done
# After it all the button is up: plain motion is a move again.
from="$(mark)"
xdotool mousemove --sync $((x0 + 520)) $((y0 + 310))
expect_line "move 520 310"

# Out and back in, released inside: one press, one release.
m="$(mark)"; from="$m"
xdotool mousemove --sync $((x0 + 300)) $((y0 + 300)) mousedown 1
expect_line "down 1 1 300 300 0"
xdotool mousemove --sync "$desk_x" "$desk_y"
sleep 0.1
xdotool mousemove --sync $((x0 + 320)) $((y0 + 330))
sleep 0.1
xdotool mouseup 1
expect_line "up 1 0 320 330 0"
# A last motion, once it is reported, shows everything before it was handled.
from="$(mark)"
xdotool mousemove --sync $((x0 + 330)) $((y0 + 340))
expect_line "move 330 340"
[ "$(count_since "$m" 'down 1 .*')" -eq 1 ] || fail "a drag out and back in made up a press"
[ "$(count_since "$m" 'up 1 .*')" -eq 1 ] || fail "a drag out and back in released twice"

from="$(mark)"
focus_probe
xdotool key Escape
expect_line "key 27 0"
expect_clean_exit "after Escape"
echo "lost release: all checks passed"
