#!/usr/bin/env bash
# The Linux release packages, checked and started:
#   packages-test.sh <quembrite_*.deb> <quembrite-*.tar.gz> <native build/bin>
# - lintian finds no error in the .deb (its whole output is shown);
# - the .deb is a games package that declares the libraries it needs;
# - it holds exactly the game's files, laid out as Debian's games are, and the
#   .tar.gz holds the same files, byte for byte;
# - Gemmolia.fev is the native build's; the desktop entry is valid and starts
#   /usr/games/quembrite in /usr/share/games/quembrite;
# - unpacked into a temporary root, every library the program needs is found
#   and the program, started in Xvfb in its data folder and in another folder,
#   draws its first frame and ends with status 0.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
[ $# -eq 3 ] || { echo "usage: $0 <deb> <tar.gz> <native build/bin>" >&2; exit 2; }
source "$here/../support/at-exit.sh"
source "$here/../support/checks.sh"
deb="$(realpath "$1")" tgz="$(realpath "$2")" native="$(realpath "$3")"
work="$(mktemp -d)"
at_exit rm -rf "$work"

# lintian warns that it runs as root, which is how CI runs; the tags follow.
lintian --fail-on error "$deb" >"$work/lintian.txt" 2>&1
status=$?
sed 's/^/     lintian: /' "$work/lintian.txt"
check "lintian finds no error in the .deb" test "$status" = 0

field() { dpkg-deb -f "$deb" "$1"; }
check "it is the package quembrite in section games" bash -c "[ '$(field Package)' = quembrite ] && [ '$(field Section)' = games ]"
depends="$(field Depends)"
echo "     Depends: $depends"
declares() { # package name: whether Depends names it, with or without a version
  local item
  while read -r item; do [ "${item%% *}" = "$1" ] && return 0; done < <(tr ',' '\n' <<<"$depends" | sed 's/^ *//')
  return 1
}
for lib in libsdl2-2.0-0 libepoxy0 libgl1 libc6 libstdc++6; do
  check "it depends on $lib" declares "$lib"
done

root="$work/root"
mkdir -p "$root" "$work/tgz"
dpkg-deb -x "$deb" "$root"
tar -C "$work/tgz" -xzf "$tgz"
expected="usr/games/quembrite
usr/share/applications/quembrite.desktop
usr/share/doc/quembrite/README
usr/share/doc/quembrite/changelog.gz
usr/share/doc/quembrite/copyright
usr/share/games/quembrite/Gemmolia.fev
usr/share/icons/hicolor/16x16/apps/quembrite.png
usr/share/icons/hicolor/256x256/apps/quembrite.png
usr/share/icons/hicolor/32x32/apps/quembrite.png
usr/share/icons/hicolor/48x48/apps/quembrite.png
usr/share/man/man6/quembrite.6.gz"
check "the .deb holds the game's files in Debian's games layout, and no others" \
  test "$(cd "$root" && find . -type f | sed 's|^\./||' | sort)" = "$expected"
check "the .tar.gz holds the same files, byte for byte" diff -r "$root" "$work/tgz"
check "the program is executable" test -x "$root/usr/games/quembrite"
check "Gemmolia.fev is the native build's" cmp -s "$root/usr/share/games/quembrite/Gemmolia.fev" "$native/Gemmolia.fev"
entry="$root/usr/share/applications/quembrite.desktop"
check "the desktop entry is valid" desktop-file-validate "$entry"
check "it starts /usr/games/quembrite in /usr/share/games/quembrite" bash -c \
  "grep -qx 'Exec=\"/usr/games/quembrite\"' '$entry' && grep -qx 'Path=/usr/share/games/quembrite' '$entry'"
check "the changelog is gzip data" bash -c "gzip -t '$root/usr/share/doc/quembrite/changelog.gz'"
readme="$root/usr/share/doc/quembrite/README"
version="$(dpkg-deb -f "$deb" Version)"
check "the README is for version $version and names both packages' files" bash -c \
  "grep -q '^Version $version for 64-bit Linux' '$readme' && grep -qF 'quembrite_${version}_amd64.deb' '$readme' &&
   grep -qF 'quembrite-$version-linux-x86_64.tar.gz' '$readme'"
# Its removal of the .tar.gz, run on a copy of what the .tar.gz unpacked,
# leaves none of its files behind.
cp -a "$work/tgz" "$work/removed"
sed -n '/^The .tar.gz: delete/,/^The game stores/p' "$readme" | sed -n 's/^    //p' |
  sed -e 's/^sudo //' -e "s|/usr/|$work/removed/usr/|g" >"$work/remove.sh"
bash "$work/remove.sh" 2>"$work/remove.err"
left="$(cd "$work/removed" && find . -type f | sed 's|^\./||' | tr '\n' ' ')"
check "the README's removal of the .tar.gz leaves none of its files (left: ${left:-none})" test -z "$left"

ldd "$root/usr/games/quembrite" >"$work/ldd.txt" 2>&1
check "every library the program needs is found" bash -c "! grep -q 'not found' '$work/ldd.txt'"
cat >"$work/start.sh" <<'EOS'
#!/usr/bin/env bash
# root, folder to start in
cd "$2" && KILN_EXIT_AFTER_FIRST_FRAME=1 KILN_NO_MESSAGE_BOX=1 SDL_AUDIODRIVER=dummy exec "$1/usr/games/quembrite"
EOS
chmod +x "$work/start.sh"
mkdir -p "$work/elsewhere"
# As the desktop entry starts it, in the data folder; and from a terminal in
# another folder, where it finds its sound project under its prefix.
for start in "$root/usr/share/games/quembrite" "$work/elsewhere"; do
  timeout 120 "$here/../support/xvfb-session.sh" "$work/start.sh" "$root" "$start" >"$work/start.out" 2>"$work/start.err"
  status=$?
  check "started in ${start#"$work"/} it draws a frame and ends with status 0 (got $status)" test "$status" = 0
  [ "$status" = 0 ] || sed 's/^/     /' "$work/start.err"
done
if checks_failed; then exit 1; fi
