# shellcheck shell=bash
# probe-common.sh: what the real-window tests of kiln-window-probe share,
# sourced by them (inside tests/support/xvfb-session.sh):
#
#   source "$(dirname "${BASH_SOURCE[0]}")/probe-common.sh"
#   probe_session NAME PATH/TO/kiln-window-probe
#   start_probe [VAR=VALUE...]     the probe runs, $wid is its window
#
# The probe's standard output goes to $log; the helpers wait for lines of it
# printed after the mark $from (a line count taken before an action).

# Checks the display, makes the work folder (removed with the probe at exit).
probe_session() {
  probe="$2"
  title="Kiln Window Probe"
  [ -n "${DISPLAY:-}" ] || { echo "no DISPLAY: run me inside tests/support/xvfb-session.sh" >&2; exit 2; }
  work="$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")"
  log="$work/out.log"
  pid=""
  from=0
  trap probe_cleanup EXIT
}
probe_cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}

# Lines of the probe's output that fail leaves out (an extended regular
# expression; none when empty).
quiet_lines=""
fail() {
  echo "FAIL: $*" >&2
  echo "--- probe output ---" >&2
  if [ -n "$quiet_lines" ]; then grep -vE -- "$quiet_lines" "$log" >&2 || true; else cat "$log" >&2 || true; fi
  echo "--- probe errors ---" >&2; cat "$work/err.log" >&2 || true
  exit 1
}

since() { tail -n "+$(($1 + 1))" "$log"; }
mark() { wc -l <"$log"; }

# How long a wait may take: long enough for a loaded machine with two cores.
patience=60

# await_output SHOWN MISSING GREP-ARGUMENTS...: waits up to $patience s for a
# line after the mark that grep accepts; fails with MISSING if none comes, or
# at once if the probe ends.
await_output() {
  local shown="$1" missing="$2"; shift 2
  local deadline=$((SECONDS + patience))
  # grep -q stops reading at the first match; fed through a pipe, the writer
  # could then die of SIGPIPE and fail the pipeline (pipefail), so the lines
  # come from a process substitution.
  until grep -q "$@" < <(since "$from"); do
    [ "$SECONDS" -lt "$deadline" ] || fail "$missing"
    kill -0 "$pid" 2>/dev/null || fail "the probe ended while waiting for '$shown'"
    sleep 0.05
  done
}
# A whole line, as it stands.
expect_line() { await_output "$1" "no line '$1'" -xF -- "$1"; }
# A whole line matching the extended regular expression.
expect_match() { await_output "$1" "no line matching '$1'" -E -- "^$1\$"; }

# Starts the probe with the given environment and waits for its window.
# While SDL starts it makes and destroys short-lived windows of its own, and
# xdotool's search stops with BadWindow when one vanishes during its walk of
# the window tree: the search starts once the setup hook has run and is
# polled until it names the window.
# shellcheck disable=SC2120 # the environment is optional
start_probe() {
  env "$@" "$probe" >"$log" 2>"$work/err.log" &
  pid=$!
  expect_match "setup [0-9]+ [0-9]+"
  local deadline=$((SECONDS + patience))
  wid=""
  until wid="$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -n 1)" && [ -n "$wid" ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the window did not appear"
    kill -0 "$pid" 2>/dev/null || fail "the probe ended before its window appeared"
    sleep 0.05
  done
}
# Activates the window and waits until it has the keyboard focus, so keys
# sent next reach it.
focus_probe() {
  xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus --sync "$wid"
  local deadline=$((SECONDS + patience))
  until [ "$(xdotool getwindowfocus 2>/dev/null)" = "$wid" ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the window did not get the keyboard focus"
    sleep 0.05
  done
}

# After the action that ends it: the probe ends within $patience s, with
# status 0, its shut-down hook the last thing it printed. WHEN completes the
# messages.
expect_clean_exit() {
  local status=0
  timeout "$patience" tail --pid="$pid" -f /dev/null || fail "the probe did not end $1"
  wait "$pid" || status=$?
  pid=""
  [ "$status" -eq 0 ] || fail "exit status $status $1"
  tail -n 1 "$log" | grep -q "^shutdown after [0-9]* updates$" || fail "the shut-down hook was not last"
}
