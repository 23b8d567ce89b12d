#!/usr/bin/env bash
# What the Windows release holds, read back without running it:
#   release-contents-test.sh <quembrite-<version>-windows-x64.zip> <native build/bin>
# - the zip is named with the version and the platform, and holds exactly
#   the program, its two DLLs, Gemmolia.fev, the licences (winpthreads'
#   among them) and README.txt, in one folder, with text files in CR LF (one
#   CR a line); README.txt names this version and lists those files;
# - quembrite.exe is a 64-bit GUI program that imports only Windows' own
#   DLLs and the two it ships (the C and C++ run-times are linked in);
# - its icon group holds 16, 32 and 48 px icons at 4, 8 and 32 bits per pixel
#   and a 256 px one, the 32-bit ones pixel for pixel resources/icons and the
#   paletted ones close to them, and its manifest
#   asks for the invoking user's rights, per-monitor DPI awareness and names
#   the supported Windows versions; its version block names the game and
#   the project's version and its copyright;
# - Gemmolia.fev is byte for byte the native build's, and every file of
#   resources/resources.list is embedded byte for byte in both programs.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
[ $# -eq 2 ] || { echo "usage: $0 <quembrite-<version>-windows-x64.zip> <native build/bin>" >&2; exit 2; }
source "$here/../support/at-exit.sh"
source "$here/../support/checks.sh"
zip="$(realpath "$1")"
native="$(realpath "$2")"
work="$(mktemp -d)"
at_exit rm -rf "$work"
first() { if [ -e "$1" ]; then echo "$1"; fi; } # the first match of a pattern, or nothing

unzip -q "$zip" -d "$work/zip" || { echo "FAIL - the zip does not unpack"; exit 1; }
game="$work/zip/quembrite"
exe="$game/quembrite.exe"

version="$(sed -n 's/^project(Quembrite VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
check "the zip is named quembrite-$version-windows-x64.zip" test "$(basename "$zip")" = "quembrite-$version-windows-x64.zip"
expected="Gemmolia.fev LICENSE-SDL2.txt LICENSE-font.txt LICENSE-libepoxy.txt LICENSE-libogg.txt LICENSE-libvorbis.txt
  LICENSE-winpthreads.txt README.txt SDL2.dll libepoxy-0.dll quembrite.exe"
found="$(cd "$work/zip" && find . -type f | sed 's|^\./||' | sort | tr '\n' ' ' | sed 's/ $//')"
check "the zip holds quembrite/ with the release's files and nothing else" \
  test "$found" = "$(for f in $expected; do echo "quembrite/$f"; done | sort | tr '\n' ' ' | sed 's/ $//')"
crlf_ok=1
for f in "$game"/*.txt; do
  # every line ends in CR LF: no line without its CR, none with two
  grep -qv $'\r$' "$f" && crlf_ok=0
  grep -q $'\r\r$' "$f" && crlf_ok=0
done
check "its text files have CR LF line ends, one CR a line" test "$crlf_ok" = 1
# README.txt's table of the folder names every file in it, and no other.
listed="$(tr -d '\r' <"$game/README.txt" | sed -n '/^What is in this folder/,$p' |
  sed -n 's/^\([A-Za-z][^ ]*\.[a-z0-9]*\) .*/\1/p' | sort | tr '\n' ' ')"
check "README.txt lists the folder's files (it lists: $listed)" \
  test "$listed" = "$(for f in $expected; do echo "$f"; done | sort | tr '\n' ' ')"
check "README.txt is for version $version" grep -q "^Version $version for 64-bit Windows" "$game/README.txt"
check "LICENSE-winpthreads.txt holds winpthreads' notices and licences" bash -c \
  "grep -q '^Files: mingw-w64-libraries/winpthreads/' '$game/LICENSE-winpthreads.txt' &&
   grep -q 'Permission is hereby granted' '$game/LICENSE-winpthreads.txt'"

x86_64-w64-mingw32-objdump -p "$exe" >"$work/headers.txt"
check "quembrite.exe is a 64-bit Windows GUI program" bash -c \
  "grep -q 'file format pei-x86-64' '$work/headers.txt' && grep -q 'Subsystem.*(Windows GUI)' '$work/headers.txt'"
imports="$(sed -n 's/.*DLL Name: //p' "$work/headers.txt" | tr '[:upper:]' '[:lower:]' | sort | tr '\n' ' ')"
echo "     imports: $imports"
allowed="kernel32.dll msvcrt.dll user32.dll gdi32.dll advapi32.dll shell32.dll ole32.dll opengl32.dll sdl2.dll libepoxy-0.dll"
unexpected=""
for dll in $imports; do [[ " $allowed " == *" $dll "* ]] || unexpected+="$dll "; done
check "it imports only Windows' DLLs, SDL2.dll and libepoxy-0.dll (not: ${unexpected:-none})" test -z "$unexpected"
for dll in SDL2.dll libepoxy-0.dll; do
  check "$dll is a 64-bit Windows DLL" bash -c "x86_64-w64-mingw32-objdump -f '$game/$dll' | grep -q 'pei-x86-64'"
done

# -- Resources ------------------------------------------------------------------------
wrestool -x -t 14 "$exe" >"$work/group.ico" 2>/dev/null
check "the program file has an icon group" test -s "$work/group.ico"
entries="$(icotool -l "$work/group.ico" 2>/dev/null | sed -n 's/.*--width=\([0-9]*\).*--bit-depth=\([0-9]*\).*/\1x\2/p' | sort -V | tr '\n' ' ')"
check "the icon group holds 16, 32 and 48 px at 4, 8 and 32 bits and 256 px at 32 bits (got: $entries)" \
  test "$entries" = "16x4 16x8 16x32 32x4 32x8 32x32 48x4 48x8 48x32 256x32 "
mkdir -p "$work/icons"
icotool -x -o "$work/icons" "$work/group.ico" 2>/dev/null
for size in 16 32 48 256; do
  icon="$(first "$work/icons"/*_"${size}x${size}x32.png")"
  diff_px="$( [ -n "$icon" ] && compare -metric AE "$icon" "$root/resources/icons/quembrite-$size.png" null: 2>&1 | sed 's/[^0-9].*//')"
  check "the $size px 32-bit icon is resources/icons/quembrite-$size.png (${diff_px:-no icon} differing pixels)" \
    test "${diff_px:-x}" = 0
done
# The paletted icons keep the picture: on black, their root-mean-square
# difference from the art stays well below that of the art turned upside down
# (about 0.36 for these icons).
for size in 16 32 48; do
  for depth in 4 8; do
    icon="$(first "$work/icons"/*_"${size}x${size}x${depth}.png")"
    rmse=1
    if [ -n "$icon" ]; then
      convert "$icon" -background black -flatten "$work/paletted.png"
      convert "$root/resources/icons/quembrite-$size.png" -background black -flatten "$work/art.png"
      rmse="$(compare -metric RMSE "$work/paletted.png" "$work/art.png" null: 2>&1 | sed -n 's/.*(\([0-9.e-]*\)).*/\1/p')"
    fi
    check "the $size px $depth-bit icon shows the same picture (difference ${rmse:-?})" more_than 0.2 "${rmse:-1}"
  done
done
wrestool -x --raw -t 24 "$exe" >"$work/manifest.xml" 2>/dev/null
check "the program file has a manifest asking for the invoking user's rights" \
  grep -q 'requestedExecutionLevel level="asInvoker" uiAccess="false"' "$work/manifest.xml"
check "the manifest declares per-monitor DPI awareness" grep -q '<dpiAwareness[^>]*>PerMonitorV2' "$work/manifest.xml"
check "the manifest names Windows 10 and 7 among the supported systems" bash -c \
  "grep -q '8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a' '$work/manifest.xml' && grep -q '35138b9a-5d96-4fbd-8e2d-a2440225f93a' '$work/manifest.xml'"

# The version block is UTF-16 text: read its strings as words.
wrestool -x --raw -t 16 "$exe" 2>/dev/null | python3 -c \
  'import sys; print(sys.stdin.buffer.read().decode("utf-16le", "replace"))' | tr -c '[:print:]' '\n' >"$work/version.txt"
check "the program file has a version block naming the game and its version $version" bash -c \
  "grep -qx 'Vornak Quembrite in Tarvo' '$work/version.txt' && grep -qx 'quembrite.exe' '$work/version.txt' \
   && [ \"\$(grep -cx '$version' '$work/version.txt')\" = 2 ]"
check "and its copyright" bash -c \
  "grep -qx 'LegalCopyright' '$work/version.txt' && grep -qx 'Copyright 2026 The Quembrite team' '$work/version.txt'"

# -- The same content as the native build --------------------------------------------
check "Gemmolia.fev is byte for byte the native build's" cmp -s "$game/Gemmolia.fev" "$native/Gemmolia.fev"
check "every file of resources/resources.list is embedded byte for byte in both programs" \
  python3 - "$root/resources" "$exe" "$native/quembrite" <<'EOF'
import pathlib, re, sys
resources, programs = pathlib.Path(sys.argv[1]), sys.argv[2:]
images = {p: pathlib.Path(p).read_bytes() for p in programs}
bad = False
for line in (resources / "resources.list").read_text().splitlines():
    line = re.sub("#.*", "", line).strip()
    if not line:
        continue
    kind, ident, name = line.split()
    data = (resources / name).read_bytes()
    missing = [pathlib.Path(p).name for p, image in images.items() if data not in image]
    if missing:
        bad = True
    print(("FAIL" if missing else "ok  ") + f" - {kind} {ident} ({name}) is embedded byte for byte in both programs"
          + (f"; not in {', '.join(missing)}" if missing else ""))
sys.exit(1 if bad else 0)
EOF
if checks_failed; then exit 1; fi
