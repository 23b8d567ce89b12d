#!/usr/bin/env bash
# Installs the Debian packages that are missing, from a profile or from lists:
#   scripts/deps.sh play                    scripts/packages-play.txt
#   scripts/deps.sh test                    packages-play.txt and packages-test.txt
#   scripts/deps.sh LIST.txt [LIST.txt...]  the packages of those lists, one a line
# Runs apt-get as root, or through sudo when not root.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
lists=()
for arg in "${@:-play}"; do
  case "$arg" in
    play) lists+=("$here/packages-play.txt") ;;
    test) lists+=("$here/packages-play.txt" "$here/packages-test.txt") ;;
    *) [ -f "$arg" ] || { echo "deps: no package list $arg" >&2; exit 2; }
       lists+=("$arg") ;;
  esac
done

# A name an installed package provides counts as installed: a Node from
# another archive that brings its own npm must not be swapped for Debian's.
provided=" $(dpkg-query -W -f='${db:Status-Abbrev}|${Provides}\n' 2>/dev/null |
  sed -n 's/^ii *|//p' | tr ',' '\n' | sed 's/(.*)//; s/:.*//; s/^ *//; s/ *$//' | grep -v '^$' | tr '\n' ' ') "
missing=()
while read -r pkg; do
  [ -z "$pkg" ] && continue
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' &&
     [[ "$provided" != *" $pkg "* ]]; then
    missing+=("$pkg")
  fi
done < <(grep -hv '^\s*#' "${lists[@]}" | sed 's/\s*$//' | sort -u)

[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Missing packages (${missing[*]}) and no sudo to install them." >&2; exit 1; }
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
"${as_root[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
