# shellcheck shell=bash
# play-scenario.sh: the round every end-to-end test plays with the real game,
# the native program (tests/app/window-e2e.sh, also in the sanitizer trees)
# and the Windows release under Wine (tests/windows/wine-e2e.sh). Sourced
# after checks.sh and window-checks.sh, inside their Xvfb session:
#
#   check_game_window WINDOW PATIENCE
#   play_scenario WINDOW PID AUDIO WORK PATIENCE [SHOTS]
#
# check_game_window checks the window the game has just opened: its title,
# and its client area, 1280 by 720 (waiting up to PATIENCE seconds for it).
#
# WINDOW is the game's window showing the title screen, PID its process,
# AUDIO the file SDL's disk audio driver writes, WORK a scratch folder,
# PATIENCE the seconds any one wait may take, SHOTS a folder for the
# screenshots (none when empty). Checks, each through check(): a click on the
# centre cell starts a round (the counters appear at the top centre) and its
# sound is heard; Enter returns to the title; Alt+Enter switches to full
# screen (1920 by 1080), where a click on the cell, now at the centre of the
# screen, still hits it; Escape ends the process with status 0; the round's
# sound was captured and is not silent. The process has ended when it returns.

check_game_window() {
  local wid="$1" patience="$2"
  check "the window opens with its title" test "$(xdotool getwindowname "$wid")" = "$(game_title)"
  within "$patience" sized "$wid" 1280x720
  check "its client area is 1280 by 720" test "$(geometry "$wid")" = "1280x720"
}

grown_by() {      # file, size, bytes: the file has grown by more than the bytes since it had the size
  more_than "$(($(file_size "$1") - $2))" "$3"
}

play_scenario() {
  local wid="$1" pid="$2" audio="$3" work="$4" patience="$5" shots="${6:-}"
  # The top centre, where the counters go; the title's first word covers it
  # on the title screen.
  local region="220x100+530+0" fsregion="330x150+795+0"

  within "$patience" settled "$wid" "$work/title.png" "$region"
  [ -n "$shots" ] && import -window "$wid" "$shots/title.png"

  local roundStart roundEnd
  roundStart="$(file_size "$audio")"
  xdotool mousemove --sync --window "$wid" 640 360 click 1
  within "$patience" changed "$wid" "$work/title.png" "$work/round.png" "$region" 2000
  # A round's worth of sound, however slow the mix.
  within "$patience" grown_by "$audio" "$roundStart" 48000
  check "a click on the centre cell starts a round: the top centre changes" \
    more_than "$(differing "$work/title.png" "$work/round.png")" 2000
  [ -n "$shots" ] && import -window "$wid" "$shots/round-window.png"

  roundEnd="$(file_size "$audio")"
  xdotool key --window "$wid" Return
  within "$patience" alike "$wid" "$work/title.png" "$work/back.png" "$region" 600
  check "Enter returns to the title: the top centre is the title's again" \
    test "$(differing "$work/title.png" "$work/back.png")" -lt 600 2>/dev/null

  xdotool key --window "$wid" alt+Return
  within "$patience" sized "$wid" 1920x1080
  check "Alt+Enter switches to full screen, 1920 by 1080 (got $(geometry "$wid"))" \
    test "$(geometry "$wid")" = "1920x1080"
  within "$patience" settled "$wid" "$work/fs-title.png" "$fsregion"
  xdotool mousemove --sync --window "$wid" 960 540 click 1
  within "$patience" changed "$wid" "$work/fs-title.png" "$work/fs-round.png" "$fsregion" 3000
  check "in full screen a click on the cell at the centre of the screen starts a round" \
    more_than "$(differing "$work/fs-title.png" "$work/fs-round.png")" 3000

  xdotool key --window "$wid" Escape
  local status=0
  wait_for_exit "$pid" "$patience" || status=$?
  check "Escape ends the process with status 0 (got $status)" test "$status" = 0

  # The disk driver writes the mix in real time: the bytes written between
  # the click and Enter are the round's sound.
  local size=$((roundEnd - roundStart))
  check "the disk audio driver captured the round ($size bytes)" more_than "$size" 48000
  tail -c +"$((roundStart + 1))" "$audio" | head -c "$size" >"$work/round.raw"
  check "the round's sound is not silent" bash -c "! cmp -s -n '$size' '$work/round.raw' /dev/zero"
}
