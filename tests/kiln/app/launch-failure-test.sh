#!/usr/bin/env bash
# A launch that cannot open its window: one line on standard error, a
# non-zero status, no hook past the settings, no hang, no crash.
#
#   launch-failure-test.sh no-display PATH/TO/kiln-window-probe
#       no X display (DISPLAY unset, SDL_VIDEODRIVER=x11)
#   launch-failure-test.sh no-window-system PATH/TO/kiln-window-probe
#       no X display and no video driver named: SDL would fall back on its
#       invisible offscreen driver, which must count as no display
#   launch-failure-test.sh no-gl33 PATH/TO/kiln-window-probe
#       a display whose OpenGL stops at 3.0 (Mesa's version override);
#       run it inside tests/support/xvfb-session.sh
set -uo pipefail
mode="$1" probe="$2"
# The line alone: no message box for a player to close.
export KILN_NO_MESSAGE_BOX=1
work="$(mktemp -d "${TMPDIR:-/tmp}/launch-failure.XXXXXX")"
trap 'rm -rf "$work"' EXIT

case "$mode" in
  no-display)
    expected="no display is available"
    env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 timeout 30 "$probe" >"$work/out" 2>"$work/err" ;;
  no-window-system)
    expected="no display is available"
    # A runtime directory of its own keeps the Wayland probe quiet.
    mkdir -m 700 "$work/xdg"
    env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR="$work/xdg" \
      timeout 30 "$probe" >"$work/out" 2>"$work/err" ;;
  no-gl33)
    expected="OpenGL 3.3 core is not available"
    [ -n "${DISPLAY:-}" ] || { echo "no-gl33 needs a display: run it in xvfb-session.sh" >&2; exit 2; }
    MESA_GL_VERSION_OVERRIDE=3.0 timeout 30 "$probe" >"$work/out" 2>"$work/err" ;;
  *) echo "unknown mode $mode" >&2; exit 2 ;;
esac
status=$?
fail() { echo "FAIL ($mode): $*" >&2; echo "stdout:" >&2; cat "$work/out" >&2; echo "stderr:" >&2; cat "$work/err" >&2; exit 1; }

[ "$status" -ne 0 ] || fail "exit status 0"
[ "$status" -ne 124 ] || fail "the probe hung"
[ "$status" -lt 128 ] || fail "the probe died of a signal ($status)"
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "expected exactly one line on standard error"
grep -q "^kiln-window-probe: $expected" "$work/err" || fail "the line does not say '$expected'"
grep -qx "setup.*" "$work/out" && fail "setup ran without a window"
echo "$mode: $(cat "$work/err")"
