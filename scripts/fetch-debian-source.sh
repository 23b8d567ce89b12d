#!/usr/bin/env bash
# Fetches and unpacks a Debian 12 source package, without touching the
# system's apt set-up:
#   scripts/fetch-debian-source.sh PACKAGE VERSION DEST
# e.g. scripts/fetch-debian-source.sh libsdl2 2.26.5+dfsg-1 .deps/src/sdl2
#
# A private source list, package lists and cache in a temporary folder point
# apt at the same mirror the system uses. apt checks the release file's
# signature against Debian's archive keyring and every file's hash against
# the signed index, so what lands in DEST is the archive's own source.
# Unpacks into DEST (which must not exist yet, or holds an earlier fetch of
# the same version, which is kept as it is). Needs dpkg-dev (dpkg-source).
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 PACKAGE VERSION DEST" >&2; exit 2; }
pkg="$1" version="$2" dest="$3"
stamp="$dest/.fetched-$version"
[ -f "$stamp" ] && exit 0
command -v dpkg-source >/dev/null || { echo "fetch-debian-source: dpkg-source is missing (install dpkg-dev)" >&2; exit 1; }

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
if ! (cd "$work/out" && apt-get "${apt_opts[@]}" -qq source "$pkg=$version" >"$work/source.log" 2>&1); then
  echo "fetch-debian-source: could not download or verify the source of $pkg $version" >&2
  cat "$work/source.log" >&2; exit 1
fi
tree="$(find "$work/out" -mindepth 1 -maxdepth 1 -type d | head -n1)"
[ -n "$tree" ] || { echo "fetch-debian-source: $pkg $version did not unpack" >&2; exit 1; }
rm -rf "$dest"
mkdir -p "$(dirname "$dest")"
mv "$tree" "$dest"
touch "$stamp"
