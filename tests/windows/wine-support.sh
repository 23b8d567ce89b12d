# shellcheck shell=bash
# wine-support.sh: how the Windows release's tests run programs under
# Debian's Wine. Sourced by the scripts in tests/windows and by
# scripts/test-windows.sh:
#
#   use_wine_prefix PREFIX   exports WINEPREFIX (PREFIX's full path),
#                            WINEDEBUG=-all and DLL overrides that leave out
#                            Mono and Gecko, for every Wine program started next
#   make_wine_prefix PREFIX  makes a fresh prefix in PREFIX (emptied first)
#                            and waits until its server has ended
#   stop_wine                ends the prefix's wineserver and the helpers it
#                            started (they would outlive the X display)
#   wine_patience            prints the seconds any one wait may take under
#                            Wine on a loaded machine with two cores
#                            (QB_PATIENCE, 120 unless set)
#   wine64                   the loader that runs a 64-bit Windows program
readonly wine64=/usr/lib/wine/wine64
use_wine_prefix() {
  WINEPREFIX="$(realpath "$1")"
  export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
}
make_wine_prefix() (
  rm -rf "$1" && mkdir -p "$1" && use_wine_prefix "$1" &&
    "$wine64" wineboot --init && /usr/lib/wine/wineserver -w
)
wine_patience() { echo "${QB_PATIENCE:-120}"; }
stop_wine() { /usr/lib/wine/wineserver -k 2>/dev/null; }
