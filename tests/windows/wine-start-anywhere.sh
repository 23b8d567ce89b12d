#!/usr/bin/env bash
# The Windows release started from anywhere, under Wine in Xvfb:
#   wine-start-anywhere.sh <quembrite zip> <wine prefix>
# The zip is unpacked into a folder named in Latin accents, Cyrillic and
# Japanese inside the prefix's drive C:, and quembrite.exe is started there by
# its full path with the working directory C:\, as a shortcut without "Start
# in" or a command line elsewhere starts it. It must find Gemmolia.fev beside
# itself (through the wide-character file calls), present its first frame and
# end with status 0 (KILN_EXIT_AFTER_FIRST_FRAME=1).
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
if [ -z "${QB_WINE_ANYWHERE_SESSION:-}" ]; then
  export QB_WINE_ANYWHERE_SESSION=1
  exec "$here/../support/xvfb-session.sh" "$0" "$@"
fi
[ $# -eq 2 ] || { echo "usage: $0 <quembrite zip> <wine prefix>" >&2; exit 2; }
zip="$(realpath "$1")"
WINEPREFIX="$(realpath "$2")"
export WINEPREFIX
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
patience=120 # seconds: Wine on a loaded machine with two cores
folder="Jeux élégants - Игры - ゲーム"
drive="$WINEPREFIX/drive_c"
fail=0
check() {   # message, then the command to test
  local msg="$1"; shift
  if "$@"; then echo "ok   - $msg"; else echo "FAIL - $msg"; fail=1; fi
}
cleanup() {
  rm -rf "${drive:?}/$folder"
  /usr/lib/wine/wineserver -k 2>/dev/null
}
trap cleanup EXIT

rm -rf "${drive:?}/$folder"
mkdir -p "$drive/$folder"
unzip -q "$zip" -d "$drive/$folder" || { echo "FAIL - the zip does not unpack"; exit 1; }
exe="C:\\$folder\\quembrite\\quembrite.exe"
(cd "$drive" && KILN_EXIT_AFTER_FIRST_FRAME=1 KILN_NO_MESSAGE_BOX=1 SDL_AUDIODRIVER=dummy timeout "$patience" "$wine" "$exe") \
  >"$drive/anywhere.out" 2>"$drive/anywhere.err"
status=$?
check "started from C:\\ by its path in C:\\$folder\\quembrite it presents a frame and ends with status 0 (got $status)" \
  test "$status" = 0
[ "$status" = 0 ] || sed 's/^/     /' "$drive/anywhere.err"
rm -f "$drive/anywhere.out" "$drive/anywhere.err"
exit "$fail"
