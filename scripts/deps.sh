#!/usr/bin/env bash
# Installs the Debian packages that are missing for a profile: "play" or "test".
# Runs apt-get as root, or through sudo when not root.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
profile="${1:-play}"
lists=("$here/packages-play.txt")
[ "$profile" = test ] && lists+=("$here/packages-test.txt")

missing=()
while read -r pkg; do
  [ -z "$pkg" ] && continue
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done < <(grep -hv '^\s*#' "${lists[@]}" | sed 's/\s*$//')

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
