#!/usr/bin/env bash
# Fetches and unpacks a Debian 12 source package, without touching the
# system's apt set-up:
#   scripts/fetch-debian-source.sh [--upstream] PACKAGE VERSION DEST
# e.g. scripts/fetch-debian-source.sh libsdl2 2.26.5+dfsg-1 .deps/src/sdl2
# With --upstream only the upstream tarball (the .orig one the archive holds)
# is fetched, checked against the SHA-256 that the signed index gives, and
# unpacked: the Debian packaging is not needed to build a library, and a
# mirror may lack it (libepoxy's .debian.tar.xz, for one).
#
# A private source list, package lists and cache in a temporary folder point
# apt at the same mirror the system uses. apt checks the release file's
# signature against Debian's archive keyring and every file's hash against
# the signed index, so what lands in DEST is the archive's own source.
# Unpacks into DEST (which must not exist yet, or holds an earlier fetch of
# the same version, which is kept as it is). Needs dpkg-dev (dpkg-source).
set -euo pipefail
upstream=0
[ "${1:-}" = --upstream ] && { upstream=1; shift; }
[ $# -eq 3 ] || { echo "usage: $0 [--upstream] PACKAGE VERSION DEST" >&2; exit 2; }
pkg="$1" version="$2" dest="$3"
stamp="$dest/.fetched-$version"
[ -f "$stamp" ] && exit 0
[ "$upstream" -eq 1 ] || command -v dpkg-source >/dev/null || { echo "fetch-debian-source: dpkg-source is missing (install dpkg-dev)" >&2; exit 1; }

mirror="$(sed -n 's/^URIs:[[:space:]]*//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | grep -v security | head -n1)"
[ -n "$mirror" ] || mirror="$(awk '$1=="deb" && $0 !~ /security/ {for (i=2;i<=NF;i++) if ($i ~ /^(https?|file):/) {print $i; exit}}' /etc/apt/sources.list 2>/dev/null)"
[ -n "$mirror" ] || mirror="http://deb.debian.org/debian"

work="$(mktemp -d "${TMPDIR:-/tmp}/debsrc.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/out"
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror bookworm main" >"$work/sources.list"
apt_opts=(-o "Dir::Etc::SourceList=$work/sources.list" -o "Dir::Etc::SourceParts=/dev/null"
          -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache")
# As root apt hands downloads to its _apt user, who cannot write a private folder.
[ "$(id -u)" -eq 0 ] && apt_opts+=(-o "APT::Sandbox::User=root")
if ! apt-get "${apt_opts[@]}" -qq update >"$work/update.log" 2>&1; then
  echo "fetch-debian-source: could not read Debian's source index from $mirror" >&2
  cat "$work/update.log" >&2; exit 1
fi
if [ "$upstream" -eq 1 ]; then
  # One line a file: 'URI' NAME SIZE SHA256:HASH, the hash from the signed index.
  if ! (cd "$work/out" && apt-get "${apt_opts[@]}" -qq --print-uris source "$pkg=$version") >"$work/uris" 2>"$work/uris.log"; then
    echo "fetch-debian-source: Debian's index has no source $pkg $version" >&2
    cat "$work/uris.log" >&2; exit 1
  fi
  read -r uri name _ hash < <(grep -E "\.orig\.tar\.(gz|xz|bz2)" "$work/uris") || true
  if [ -z "${uri:-}" ] || [ "${hash%%:*}" != SHA256 ]; then
    echo "fetch-debian-source: the index names no upstream tarball with a SHA-256 for $pkg $version" >&2; exit 1
  fi
  uri="${uri//\'/}"
  if ! /usr/lib/apt/apt-helper download-file "$uri" "$work/$name" "$hash" >"$work/download.log" 2>&1; then
    echo "fetch-debian-source: could not download or verify $name" >&2
    cat "$work/download.log" >&2; exit 1
  fi
  # apt-helper checks the hash; check it here too, so a changed helper cannot
  # let an unverified file through.
  echo "${hash#SHA256:}  $work/$name" | sha256sum -c --quiet - >&2 || {
    echo "fetch-debian-source: $name does not match the signed index" >&2; exit 1; }
  mkdir -p "$work/tree"
  tar -C "$work/tree" -xf "$work/$name"
  tree="$(find "$work/tree" -mindepth 1 -maxdepth 1 -type d | head -n1)"
  [ -n "$tree" ] || { echo "fetch-debian-source: $name did not unpack" >&2; exit 1; }
else
  if ! (cd "$work/out" && apt-get "${apt_opts[@]}" -qq source "$pkg=$version" >"$work/source.log" 2>&1); then
    echo "fetch-debian-source: could not download or verify the source of $pkg $version" >&2
    cat "$work/source.log" >&2; exit 1
  fi
  tree="$(find "$work/out" -mindepth 1 -maxdepth 1 -type d | head -n1)"
  [ -n "$tree" ] || { echo "fetch-debian-source: $pkg $version did not unpack" >&2; exit 1; }
fi
rm -rf "$dest"
mkdir -p "$(dirname "$dest")"
mv "$tree" "$dest"
touch "$stamp"
