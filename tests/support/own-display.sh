# shellcheck shell=bash
# own-display.sh: a test script that needs an X display of its own, with a
# window manager, runs itself again inside tests/support/xvfb-session.sh.
# Sourced at the top of the script, before anything it starts:
#
#   on_own_display SCRIPT [ARG...]
#
# In the first run it replaces the script by xvfb-session.sh running
# SCRIPT ARG... (it does not return); in that second run it returns at once.
# A script started from inside another's session gets a session of its own.
on_own_display() {
  local script
  script="$(realpath "$1")"
  [ "${QB_OWN_DISPLAY_OF:-}" = "$script" ] && return 0
  export QB_OWN_DISPLAY_OF="$script"
  shift
  exec "$(dirname "${BASH_SOURCE[0]}")/xvfb-session.sh" "$script" "$@"
}
