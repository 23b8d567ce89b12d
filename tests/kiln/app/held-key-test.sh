#!/usr/bin/env bash
# A key held before the window opens: run inside tests/support/xvfb-session.sh.
#
#   held-key-test.sh PATH/TO/kiln-window-probe
#
# Escape is held down before the probe starts, so the window system's key
# repeat reaches the window as soon as it has the focus, and SDL reports the
# first repeat as a press. The probe quits on Escape: a second later, the key
# still held, it must still be running, with no key printed. Released and
# pressed again, Escape ends it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/probe-common.sh"
probe_session held-key "$1"
quiet_lines='^(frame|update)'
trap 'xdotool keyup Escape 2>/dev/null || true; probe_cleanup' EXIT

xdotool keydown Escape
start_probe
expect_line "frame"
focus_probe
sleep 1
kill -0 "$pid" 2>/dev/null || fail "the Escape held from before ended the probe"
if since 0 | grep -q "^key "; then fail "the Escape held from before reached the probe as a key"; fi

from="$(mark)"
xdotool keyup Escape
xdotool key Escape
expect_line "key 27 0"
expect_clean_exit "after a fresh Escape"
echo "held key: all checks passed"
