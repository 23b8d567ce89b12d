# shellcheck shell=bash
# failure-cases.sh: the fatal start-up failures a player can meet, made and
# met alike by tests/app/failure-notices-e2e.sh (the native program) and
# tests/windows/wine-failures.sh (the Windows release under Wine). Sourced
# after checks.sh and window-checks.sh, inside their Xvfb session:
#
#   failure_cases
#       prints the cases, a line each: "name|exit status|console line", the
#       line an extended regular expression (one that ends in $ is the whole
#       line)
#   make_failure_case CASE FROM DIR PROGRAM [FILE...]
#       makes the folder DIR with PROGRAM and the FILEs copied from FROM, and
#       the case's fault: Gemmolia.fev missing, cut in half or of another
#       format version, or the title's image damaged inside PROGRAM; the other
#       cases get FROM's Gemmolia.fev as it is
#   failure_environment CASE MISSING_GL_LIBRARY
#       prints what the case's program is started with, a VAR=VALUE a line:
#       Mesa held to OpenGL 3.0, or SDL's OpenGL library named as
#       MISSING_GL_LIBRARY, which does not exist
#   answer_failure_box CASE PID STATUS PATIENCE WORK [KEEP]
#       meets the case as a player does, PID the program just started into
#       it: checks that the message box shows, with text on its face and
#       without the game's own window behind it, presses Enter on it and
#       checks that the program then ends with STATUS, waiting up to PATIENCE
#       seconds for each; the screen's picture goes to WORK/CASE.png, and is
#       copied to KEEP when that is given
failure_cases() {
  printf '%s\n' \
    'missing-project|255|^Chime error! \(5\) File not found\.$' \
    'damaged-project|255|^Chime error! \(6\) ' \
    'project-of-another-version|255|^Chime error! \(7\) ' \
    'damaged-image|1|^MainApp: Failed to load resource: #131 type: IMAGE$' \
    'no-opengl-3.3|1|^MainApp: OpenGL 3\.3 core is not available: ' \
    'no-window|1|^MainApp: no display is available: could not open a window: '
}

make_failure_case() {
  local name="$1" from="$2" dir="$3" program="$4" support file
  support="$(dirname "${BASH_SOURCE[0]}")"
  shift 3
  mkdir -p "$dir"
  for file in "$@"; do cp "$from/$file" "$dir/"; done
  case "$name" in
    missing-project) ;;
    damaged-project) head -c "$(($(stat -c %s "$from/Gemmolia.fev") / 2))" "$from/Gemmolia.fev" >"$dir/Gemmolia.fev" ;;
    project-of-another-version)
      cp "$from/Gemmolia.fev" "$dir/"
      printf '\x63\x00\x00\x00' | dd of="$dir/Gemmolia.fev" bs=1 seek=8 conv=notrunc status=none ;;
    damaged-image)
      cp "$from/Gemmolia.fev" "$dir/"
      "$support/break-resource.py" "$from/$program" "$support/../../resources/title-vornak.png" "$dir/$program" ;;
    *) cp "$from/Gemmolia.fev" "$dir/" ;;
  esac
}

failure_environment() {
  case "$1" in
    no-opengl-3.3) echo MESA_GL_VERSION_OVERRIDE=3.0 ;;
    no-window) echo "SDL_OPENGL_LIBRARY=$2" ;;
  esac
}

answer_failure_box() {
  local name="$1" pid="$2" expected="$3" patience="$4" shot="$5/$1.png" keep="${6:-}" title wid status=0
  title="$(game_title)"
  wid="$(within "$patience" box_window "$title" >/dev/null && box_window "$title")"
  check "$name: a message box shows" test -n "$wid"
  if [ -z "$wid" ]; then
    xwininfo -root -tree | grep -F "\"$title\"" | sed 's/^/     window: /'
  else
    sleep 1 # the box draws its text after it maps
    import -window root "$shot" 2>/dev/null
    [ -z "$keep" ] || cp "$shot" "$keep"
    check "$name: the box shows text on its face ($(geometry "$wid"))" \
      test "$(grab "$wid" "${shot%.png}-face.png" "$(geometry "$wid")+0+0" &&
        convert "${shot%.png}-face.png" -format '%[fx:standard_deviation > 0.05]' info:)" = 1
    # xdotool prints window ids in decimal, xwininfo in hexadecimal.
    check "$name: the game's own window is not shown behind it" \
      bash -c "! xdotool search --onlyvisible --name '^${title}\$' | grep -vx '$((wid))' | grep -q ."
    # A real key press (XTEST) to the box once it has the focus: a synthetic
    # one sent to the window leaves Wine believing Enter held after the box
    # has gone, and the next program's box closes at once.
    xdotool windowactivate --sync "$wid" 2>/dev/null
    xdotool key Return
  fi
  wait_for_exit "$pid" "$patience" || status=$?
  check "$name: closing the box ends the program with status $expected (got $status)" test "$status" = "$expected"
}
