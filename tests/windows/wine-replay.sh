#!/usr/bin/env bash
# The simulation on Windows gives the Linux build's results, byte for byte:
#   wine-replay.sh <colony-replay.exe> <native colony-replay> <wine prefix>
# Each golden trace (tests/sim/golden/*.txt) and the web tests' long round
# are replayed by the Windows build under Wine and by the native build; the
# two outputs must be the same bytes, and a golden trace's output its
# recorded .out.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
[ $# -eq 3 ] || { echo "usage: $0 <colony-replay.exe> <native colony-replay> <wine prefix>" >&2; exit 2; }
source "$here/../support/at-exit.sh"
source "$here/../support/checks.sh"
source "$here/wine-support.sh"
exe="$(realpath "$1")" native="$(realpath "$2")"
use_wine_prefix "$3"
work="$(mktemp -d)"
at_exit rm -rf "$work"
at_exit stop_wine

scripts=("$root"/tests/sim/golden/*.txt "$root/tests/web/long-round.txt")
check "there are golden traces to replay (${#scripts[@]} scripts)" test "${#scripts[@]}" -gt 1
for script in "${scripts[@]}"; do
  name="$(basename "$script" .txt)"
  timeout 300 "$wine64" "$exe" <"$script" >"$work/$name.windows" 2>"$work/$name.err"
  status=$?
  "$native" <"$script" >"$work/$name.linux"
  check "$name: colony-replay.exe ends with status 0 (got $status)" test "$status" = 0
  [ "$status" = 0 ] || sed 's/^/     /' "$work/$name.err"
  check "$name: its $(stat -c %s "$work/$name.windows") bytes are the Linux build's" \
    cmp "$work/$name.windows" "$work/$name.linux"
  golden="${script%.txt}.out"
  [ -f "$golden" ] && check "$name: and the recorded trace" cmp "$work/$name.windows" "$golden"
done
if checks_failed; then exit 1; fi
