#!/usr/bin/env bash
# What the Windows release holds, read back without running it:
#   release-contents-test.sh <quembrite-windows.zip> <native build/bin>
# - the zip holds exactly the program, its two DLLs, Gemmolia.fev, the
#   licences and README.txt, in one folder, with text files in CR LF;
# - quembrite.exe is a 64-bit GUI program that imports only Windows' own
#   DLLs and the two it ships (the C and C++ run-times are linked in);
# - its icon group holds the 16, 32, 48 and 256 px icons, each the same
#   picture as resources/icons (compared pixel by pixel), and its manifest
#   asks for the invoking user's rights, per-monitor DPI awareness and names
#   the supported Windows versions; its version block names the game and
#   the project's version;
# - Gemmolia.fev is byte for byte the native build's, and every file of
#   resources/resources.list is embedded byte for byte in both programs.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
[ $# -eq 2 ] || { echo "usage: $0 <quembrite-windows.zip> <native build/bin>" >&2; exit 2; }
zip="$(realpath "$1")"
native="$(realpath "$2")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail=0
check() {   # message, then the command to test
  local msg="$1"; shift
  if "$@"; then echo "ok   - $msg"; else echo "FAIL - $msg"; fail=1; fi
}

unzip -q "$zip" -d "$work/zip" || { echo "FAIL - the zip does not unpack"; exit 1; }
game="$work/zip/quembrite"
exe="$game/quembrite.exe"

expected="Gemmolia.fev LICENSE-SDL2.txt LICENSE-font.txt LICENSE-libepoxy.txt README.txt SDL2.dll libepoxy-0.dll quembrite.exe"
found="$(cd "$work/zip" && find . -type f | sed 's|^\./||' | sort | tr '\n' ' ' | sed 's/ $//')"
check "the zip holds quembrite/ with the release's files and nothing else" \
  test "$found" = "$(for f in $expected; do echo "quembrite/$f"; done | sort | tr '\n' ' ' | sed 's/ $//')"
crlf_ok=1
for f in "$game"/*.txt; do
  # every line ends in CR LF: no line without its CR
  grep -qv $'\r$' "$f" && crlf_ok=0
done
check "its text files have CR LF line ends" test "$crlf_ok" = 1

x86_64-w64-mingw32-objdump -p "$exe" >"$work/headers.txt"
check "quembrite.exe is a 64-bit Windows GUI program" bash -c \
  "grep -q 'file format pei-x86-64' '$work/headers.txt' && grep -q 'Subsystem.*(Windows GUI)' '$work/headers.txt'"
imports="$(sed -n 's/.*DLL Name: //p' "$work/headers.txt" | tr 'A-Z' 'a-z' | sort | tr '\n' ' ')"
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
sizes="$(icotool -l "$work/group.ico" 2>/dev/null | sed -n 's/.*--width=\([0-9]*\).*/\1/p' | sort -n | tr '\n' ' ')"
check "the icon group holds 16, 32, 48 and 256 px icons (got: $sizes)" test "$sizes" = "16 32 48 256 "
mkdir -p "$work/icons"
icotool -x -o "$work/icons" "$work/group.ico" 2>/dev/null
for size in 16 32 48 256; do
  icon="$(ls "$work/icons"/*_"${size}x${size}x"*.png 2>/dev/null | head -1)"
  diff_px="$( [ -n "$icon" ] && compare -metric AE "$icon" "$root/resources/icons/quembrite-$size.png" null: 2>&1 | sed 's/[^0-9].*//')"
  check "the $size px icon is resources/icons/quembrite-$size.png (${diff_px:-no icon} differing pixels)" \
    test "${diff_px:-x}" = 0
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
version="$(sed -n 's/^project(Quembrite VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
check "the program file has a version block naming the game and its version $version" bash -c \
  "grep -qx 'Vornak Quembrite in Tarvo' '$work/version.txt' && grep -qx 'quembrite.exe' '$work/version.txt' \
   && [ \"\$(grep -cx '$version' '$work/version.txt')\" = 2 ]"

# -- The same content as the native build --------------------------------------------
check "Gemmolia.fev is byte for byte the native build's" cmp -s "$game/Gemmolia.fev" "$native/Gemmolia.fev"
python3 - "$root/resources" "$exe" "$native/quembrite" <<'EOF' || fail=1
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
exit "$fail"
