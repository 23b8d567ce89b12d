# shellcheck shell=bash
# at-exit.sh: what a test or benchmark script leaves behind, cleared however
# it ends. Sourced once; it owns the script's EXIT trap.
#
#   at_exit COMMAND [ARG...]   runs the command when the script ends, before
#                              the ones given earlier
#
# At the end, first every background process the script started that still
# runs is ended by its id and waited for, then the commands run; none of it
# changes the script's exit status, under set -e too.
at_exit_commands=()
at_exit() { at_exit_commands+=("$(printf '%q ' "$@")"); }
at_exit_run() {
  local running i
  running="$(jobs -pr)"
  # shellcheck disable=SC2086 # one process id a word
  [ -z "$running" ] || kill $running 2>/dev/null || true
  wait 2>/dev/null || true
  for ((i = ${#at_exit_commands[@]} - 1; i >= 0; --i)); do eval "${at_exit_commands[i]}" || true; done
}
trap at_exit_run EXIT
