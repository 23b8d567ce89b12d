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
exe="$(realpath "$1")" native="$(realpath "$2")"
WINEPREFIX="$(realpath "$3")"
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
work="$(mktemp -d)"
trap 'rm -rf "$work"; /usr/lib/wine/wineserver -k 2>/dev/null' EXIT
fail=0
check() {   # message, then the command to test
  local msg="$1"; shift
  if "$@"; then echo "ok   - $msg"; else echo "FAIL - $msg"; fail=1; fi
}

scripts=("$root"/tests/sim/golden/*.txt "$root/tests/web/long-round.txt")
check "there are golden traces to replay (${#scripts[@]} scripts)" test "${#scripts[@]}" -gt 1
for script in "${scripts[@]}"; do
  name="$(basename "$script" .txt)"
  timeout 300 "$wine" "$exe" <"$script" >"$work/$name.windows" 2>"$work/$name.err"
  status=$?
  "$native" <"$script" >"$work/$name.linux"
  check "$name: colony-replay.exe ends with status 0 (got $status)" test "$status" = 0
  [ "$status" = 0 ] || sed 's/^/     /' "$work/$name.err"
  check "$name: its $(stat -c %s "$work/$name.windows") bytes are the Linux build's" \
    cmp "$work/$name.windows" "$work/$name.linux"
  golden="${script%.txt}.out"
  [ -f "$golden" ] && check "$name: and the recorded trace" cmp "$work/$name.windows" "$golden"
done
exit "$fail"
