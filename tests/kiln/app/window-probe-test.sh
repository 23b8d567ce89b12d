#!/usr/bin/env bash
# The real window, driven by xdotool: run inside tests/support/xvfb-session.sh.
#
#   window-probe-test.sh PATH/TO/kiln-window-probe
#
# Checks: the window opens at 1280x720 client pixels with its title and
# cannot be resized by dragging; a click arrives with bit 0x1 where it was
# made; motion with the button held reaches the drag hook only; Alt+Enter
# arrives as key 13 with 0x10 and switches to a 1920x1080 full screen and
# back with one resize each, a held Alt+Enter only once (its repeats carry
# the repeat flag), and asking for the state the window is in sends nothing;
# minimising sends 0x0 and restoring 1280x720;
# Escape ends the process with status 0 after the shut-down hook.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/probe-common.sh"
probe_session window-probe "$1"
count_lines() { grep -cxF -- "$1" "$log" || true; }

start_probe
expect_line "resize 1280 720"
expect_line "frame"
head -n 4 "$log" | tr '\n' '|' | grep -qx "settings|opening|setup 1280 720|resize 1280 720|" \
  || fail "hooks out of order at start"

# -- Geometry, title, fixed size -------------------------------------------------
info="$(xwininfo -id "$wid")"
grep -q "Width: 1280$" <<<"$info" || fail "client width is not 1280: $info"
grep -q "Height: 720$" <<<"$info" || fail "client height is not 720: $info"
[ "$(xdotool getwindowname "$wid")" = "$title" ] || fail "wrong title"
hints="$(xprop -id "$wid" WM_NORMAL_HINTS)"
grep -q "minimum size: 1280 by 720" <<<"$hints" || fail "no fixed minimum size: $hints"
grep -q "maximum size: 1280 by 720" <<<"$hints" || fail "no fixed maximum size: $hints"

focus_probe

# -- A click where it is made ------------------------------------------------------
from="$(mark)"
xdotool mousemove --window "$wid" --sync 100 200
expect_line "move 100 200"
xdotool click 1
expect_line "down 1 1 100 200 0"
expect_line "up 1 0 100 200 0"
from="$(mark)"
xdotool click 3
expect_line "down 2 2 100 200 0"

# -- Motion with the button held is a drag, never a move ------------------------
m="$(mark)"; from="$m"
xdotool mousedown 1
expect_line "down 1 1 100 200 0"
xdotool mousemove --window "$wid" --sync 300 250
expect_line "drag 300 250 1"
xdotool mouseup 1
expect_line "up 1 0 300 250 0"
grep -q "^move " < <(since "$m") && fail "motion with the button held reached the move hook"
from="$(mark)"
xdotool mousemove --window "$wid" --sync 310 260
expect_line "move 310 260"

# -- Alt+Enter: key 13 with Alt, full screen and back ----------------------------
# Held down, the keys repeat: the repeats say so and do not switch again.
m="$(mark)"; from="$m"
xdotool keydown alt+Return
expect_line "key 13 16"
expect_line "resize 1920 1080"
expect_line "key 13 16 repeat"
xdotool keyup alt+Return
expect_line "keyup 13 0"
timeout "$patience" sh -c "until xwininfo -id $wid | grep -q 'Width: 1920$'; do sleep 0.05; done" \
  || fail "the window did not become 1920 wide"
[ "$(since "$m" | grep -c '^resize ')" -eq 1 ] || fail "a held Alt+Enter switched more than once"
from="$(mark)"
xdotool key alt+Return
expect_line "resize 1280 720"
[ "$(since "$m" | grep -c '^resize ')" -eq 2 ] || fail "one switch, one resize: $(since "$m" | grep '^resize ')"
[ "$(count_lines "key 13 16")" -eq 2 ] || fail "two Alt+Enter key-downs expected"

# -- Asking for the current state changes nothing ------------------------------
m="$(mark)"; from="$m"
xdotool key w
expect_line "key 119 0"
xdotool key f
expect_line "resize 1920 1080"
xdotool key f
from="$(mark)"
xdotool key w
expect_line "resize 1280 720"
xdotool key w
from="$(mark)"
xdotool key Shift
expect_line "keyup 1073742049 0"   # everything before this key has been handled
[ "$(since "$m" | grep -c '^resize ')" -eq 2 ] \
  || fail "asking for the current state sent a resize: $(since "$m" | grep '^resize ')"

# -- Minimised: a 0 by 0 client area; restored: the window size again -----------
m="$(mark)"; from="$m"
xdotool windowminimize --sync "$wid"
expect_line "resize 0 0"
from="$(mark)"
xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowmap --sync "$wid"
expect_line "resize 1280 720"
[ "$(since "$m" | grep -c '^resize ')" -eq 2 ] || fail "minimise and restore: one resize each: $(since "$m" | grep '^resize ')"
focus_probe

# -- Escape ends the program with status 0 ----------------------------------------
from="$(mark)"
xdotool key Escape
expect_line "key 27 0"
expect_clean_exit "after Escape"
echo "window probe: all checks passed"
