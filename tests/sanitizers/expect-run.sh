#!/usr/bin/env bash
# expect-run.sh passes|fails PATTERN... -- COMMAND [ARGS...]
# Runs COMMAND and checks how it ends: "passes" wants status 0, "fails" any other status; and
# each PATTERN (an extended regular expression) must match a line of what it wrote to standard
# output and standard error together. Prints that output, then each check's result.
set -uo pipefail
[ $# -ge 3 ] || { echo "usage: $0 passes|fails PATTERN... -- COMMAND [ARGS...]" >&2; exit 2; }
expected="$1"
shift
patterns=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  patterns+=("$1")
  shift
done
[ $# -ge 2 ] || { echo "expect-run: no command after --" >&2; exit 2; }
shift

output="$(mktemp)"
trap 'rm -f "$output"' EXIT
"$@" >"$output" 2>&1
status=$?
cat "$output"

ok=1
case "$expected" in
  passes) [ "$status" -eq 0 ] || { echo "expect-run: ended with status $status, not 0"; ok=0; } ;;
  fails) [ "$status" -ne 0 ] || { echo "expect-run: ended with status 0, expected a failure"; ok=0; } ;;
  *) echo "expect-run: '$expected' is neither passes nor fails" >&2; exit 2 ;;
esac
for pattern in "${patterns[@]}"; do
  grep -Eq -- "$pattern" "$output" || { echo "expect-run: nothing matches '$pattern'"; ok=0; }
done
[ "$ok" = 1 ]
