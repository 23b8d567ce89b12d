#!/usr/bin/env bash
# Makes the Linux release packages in build-package/:
#   quembrite_1.0_amd64.deb             installs as Debian's games are installed
#   quembrite-1.0-linux-x86_64.tar.gz   the same files, for other distributions
#
#   ./scripts/package-linux.sh
#
# Both hold usr/games/quembrite, usr/share/games/quembrite/Gemmolia.fev, the
# desktop entry, the icons, the manual page and usr/share/doc/quembrite (see
# cmake/Packaging.cmake). The .deb declares the libraries the program needs
# (read from it by dpkg-shlibdeps). Settings: QB_JOBS (parallel jobs).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/build-package"
jobs="${QB_JOBS:-$(nproc)}"
fail() { echo "package-linux: $*" >&2; exit 1; }

"$root/scripts/deps.sh" play || fail "installing the packages of packages-play.txt failed"
"$root/scripts/deps.sh" "$root/scripts/packages-linux-release.txt" \
  || fail "installing the packages of packages-linux-release.txt failed"
mkdir -p "$out"
rm -f "$out"/quembrite_*.deb "$out"/quembrite-*.tar.gz
cmake -S "$root" -B "$out" -DCMAKE_BUILD_TYPE=Release -DQB_BUILD_TESTS=OFF -DQB_BUILD_BENCH=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr -DQB_INSTALL_BINDIR=games -DQB_INSTALL_DATADIR=share/games/quembrite \
  >"$out/configure.log" 2>&1 || fail "configuring build-package failed (log: build-package/configure.log)"
cmake --build "$out" --parallel "$jobs" --target quembrite gemmolia_fev quembrite_package_docs \
  >"$out/build.log" 2>&1 || fail "building the game failed (log: build-package/build.log)"
(cd "$out" && cpack -G "DEB;TGZ") >"$out/cpack.log" 2>&1 || fail "cpack failed (log: build-package/cpack.log)"
for f in "$out"/quembrite_*.deb "$out"/quembrite-*.tar.gz; do
  [ -f "$f" ] || fail "cpack wrote no $(basename "$f")"
  echo "Wrote ${f#"$root"/} ($(stat -c %s "$f") bytes)"
done
