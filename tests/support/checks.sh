# shellcheck shell=bash
# checks.sh: the checks every test script prints, sourced first:
#
#   check MESSAGE COMMAND [ARG...]   runs the command; prints "ok   - MESSAGE"
#                                    when it succeeds, "FAIL - MESSAGE" (and
#                                    returns 1) when not
#   checks_failed                    succeeds when a check has failed
#   more_than A B                    A > B, as numbers (awk's)
#   run_in SECONDS FOLDER STEM COMMAND [ARG...]
#                                    runs the command in the folder, its
#                                    output in STEM.out and STEM.err, and
#                                    returns its status, 124 when it outlived
#                                    the seconds (it is ended then)
#
# The one thing kept between calls is the count of failed checks, which
# check adds to and checks_failed reads.
checks_failed_count=0
check() {
  local msg="$1"; shift
  if "$@"; then echo "ok   - $msg"; return 0; fi
  echo "FAIL - $msg"
  checks_failed_count=$((checks_failed_count + 1))
  return 1
}
checks_failed() { [ "$checks_failed_count" -gt 0 ]; }
more_than() { awk -v a="$1" -v b="$2" 'BEGIN{exit !(a > b)}'; }
run_in() {
  local seconds="$1" folder="$2" stem="$3"; shift 3
  (cd "$folder" && exec timeout "$seconds" "$@") >"$stem.out" 2>"$stem.err"
}
