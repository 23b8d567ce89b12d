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
source "$here/../support/own-display.sh"
on_own_display "$0" "$@"
[ $# -eq 2 ] || { echo "usage: $0 <quembrite zip> <wine prefix>" >&2; exit 2; }
source "$here/../support/at-exit.sh"
source "$here/../support/checks.sh"
source "$here/wine-support.sh"
zip="$(realpath "$1")"
use_wine_prefix "$2"
patience="$(wine_patience)"
folder="Jeux élégants - Игры - ゲーム"
drive="$WINEPREFIX/drive_c"
work="$(mktemp -d)"
at_exit rm -rf "$work"
rm -rf "${drive:?}/$folder"
at_exit rm -rf "${drive:?}/$folder"
at_exit stop_wine

mkdir -p "$drive/$folder"
unzip -q "$zip" -d "$drive/$folder" || { echo "FAIL - the zip does not unpack"; exit 1; }
status=0
run_in "$patience" "$drive" "$work/anywhere" env KILN_EXIT_AFTER_FIRST_FRAME=1 KILN_NO_MESSAGE_BOX=1 \
  SDL_AUDIODRIVER=dummy "$wine64" "C:\\$folder\\quembrite\\quembrite.exe" || status=$?
check "started from C:\\ by its path in C:\\$folder\\quembrite it presents a frame and ends with status 0 (got $status)" \
  test "$status" = 0
[ "$status" = 0 ] || sed 's/^/     /' "$work/anywhere.err"
if checks_failed; then exit 1; fi
