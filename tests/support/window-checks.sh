# window-checks.sh: the checks and waits of the end-to-end window tests,
# sourced by tests/app/window-e2e.sh and tests/windows/wine-e2e.sh inside
# their Xvfb session. The sourcing script sets, before it sources this:
#   title     the game's window title
#   work      a scratch folder of its own
#   patience  how many seconds a wait may take
# and reads `fail` (1 once a check failed) at its end.
fail=0
check() {         # message, then the command to test
  local msg="$1"; shift
  if "$@"; then echo "ok   - $msg"; else echo "FAIL - $msg"; fail=1; fi
}
within() {        # seconds, then a command: polls the command until it succeeds
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}
find_window() {   # waits for the game's window; prints its id
  local id="" deadline=$((SECONDS + patience))
  until id="$(xdotool search --name "^${title}\$" 2>/dev/null | head -1)" && [ -n "$id" ]; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
  echo "$id"
}
geometry() {      # prints WIDTHxHEIGHT of the window's client area
  xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: //p'
}
origin() {        # prints X Y of the client area on the screen
  xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} END{print x, y}'
}
grab() {          # window, file, crop WxH+X+Y relative to the client area
  local ox oy w h x y
  read -r ox oy < <(origin "$1")
  IFS='x+' read -r w h x y <<<"$3"
  import -window root -crop "${w}x${h}+$((ox + x))+$((oy + y))" +repage "$2" 2>/dev/null
}
differing() {     # pixels that differ between two images, with a little tolerance
  compare -metric AE -fuzz 8% "$1" "$2" null: 2>&1 | sed 's/[^0-9.e+].*//'
}
more_than() { awk -v a="$1" -v b="$2" 'BEGIN{exit !(a > b)}'; }
settled() {       # window, file, crop: the crop shows a picture that stays put
  grab "$1" "$2" "$3" && sleep 0.3 && grab "$1" "$work/again.png" "$3" || return 1
  [ "$(convert "$2" -format '%[fx:standard_deviation > 0.01]' info:)" = 1 ] &&
    [ "$(differing "$2" "$work/again.png")" -lt 100 ] 2>/dev/null
}
changed() {       # window, reference, file, crop, pixels: the crop differs by more
  grab "$1" "$3" "$4" && more_than "$(differing "$2" "$3")" "$5"
}
alike() {         # window, reference, file, crop, pixels: the crop differs by fewer
  grab "$1" "$3" "$4" && [ "$(differing "$2" "$3")" -lt "$5" ] 2>/dev/null
}
wait_for_exit() { # pid, seconds; sets status (or "timeout")
  for _ in $(seq $(($2 * 10))); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$1" 2>/dev/null; then status=timeout; return; fi
  wait "$1"; status=$?
}
