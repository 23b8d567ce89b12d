# shellcheck shell=bash
# window-checks.sh: the waits and looks of the end-to-end window tests,
# sourced after checks.sh inside their Xvfb session. Every function takes
# what it works on as arguments.
game_title() {    # prints the title every window of the game carries
  echo "Vornak Quembrite in Tarvo - Krelvaston 2011 at Durnholt"
}
within() {        # seconds, then a command: polls the command until it succeeds
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}
find_window() {   # title, seconds: waits for the window of that title; prints its id
  local id="" deadline=$((SECONDS + $2))
  until id="$(xdotool search --name "^${1}\$" 2>/dev/null | head -1)" && [ -n "$id" ]; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
  echo "$id"
}
geometry() {      # window: prints WIDTHxHEIGHT of its client area
  xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: //p'
}
sized() {         # window, WIDTHxHEIGHT: its client area has that size now
  [ "$(geometry "$1")" = "$2" ]
}
origin() {        # window: prints X Y of the client area on the screen
  xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} END{print x, y}'
}
grab() {          # window, file, crop WxH+X+Y relative to the client area
  local ox oy w h x y
  read -r ox oy < <(origin "$1")
  IFS='x+' read -r w h x y <<<"$3"
  import -window root -crop "${w}x${h}+$((ox + x))+$((oy + y))" +repage "$2" 2>/dev/null
}
differing() {     # two images: the pixels that differ, with a little tolerance
  compare -metric AE -fuzz 8% "$1" "$2" null: 2>&1 | sed 's/[^0-9.e+].*//'
}
settled() {       # window, file, crop: the crop shows a picture that stays put
  local again="${2%.png}-again.png"
  grab "$1" "$2" "$3" && sleep 0.3 && grab "$1" "$again" "$3" || return 1
  [ "$(convert "$2" -format '%[fx:standard_deviation > 0.01]' info:)" = 1 ] &&
    [ "$(differing "$2" "$again")" -lt 100 ] 2>/dev/null
}
changed() {       # window, reference, file, crop, pixels: the crop differs by more
  grab "$1" "$3" "$4" && more_than "$(differing "$2" "$3")" "$5"
}
alike() {         # window, reference, file, crop, pixels: the crop differs by fewer
  grab "$1" "$3" "$4" && [ "$(differing "$2" "$3")" -lt "$5" ] 2>/dev/null
}
wait_for_exit() { # pid, seconds: returns the process's exit status, or 124 (killed) when it outlives the wait
  for _ in $(seq $(($2 * 10))); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$1" 2>/dev/null; then
    kill "$1" 2>/dev/null
    wait "$1" 2>/dev/null
    return 124
  fi
  wait "$1"
}
box_window() {    # title: prints the id of a shown window with that title that is not the game's 1280x720 one
  # xwininfo, not xdotool: SDL's own box on X11 carries its title only as a
  # UTF8_STRING, which xdotool's name search does not read (Wine's box it finds).
  local id
  for id in $(xwininfo -root -tree | awk -v name="\"$1\":" 'index($0, name) { print $1 }'); do
    xwininfo -id "$id" | grep -q 'Map State: IsViewable' || continue
    [ "$(geometry "$id")" = "1280x720" ] || { echo "$id"; return 0; }
  done
  return 1
}
file_size() { stat -c %s "$1" 2>/dev/null || echo 0; }
