#!/usr/bin/env bash
# Serves the web build (build-web/site/, made by scripts/build-web.sh) on this
# machine only and prints the address to open:
#   scripts/serve-web.sh [PORT]     (default 8080; 0 picks a free one)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
site="$root/build-web/site"
port="${1:-8080}"
[ -f "$site/index.html" ] || { echo "No web build in $site: run scripts/build-web.sh first." >&2; exit 1; }
command -v python3 >/dev/null || { echo "serve-web: python3 is missing" >&2; exit 1; }
exec python3 -u "$root/web/serve.py" "$site" "$port"
