#!/usr/bin/env bash
# The web build's tests, from the test command:
#   - builds the site (scripts/build-web.sh; QB_HOST_BUILD=DIR reuses a
#     desktop build tree's generators instead of building them again);
#   - runs the browser tests (tests/web: node --test, puppeteer-core driving
#     the system's headless Chromium) against the site served on 127.0.0.1,
#     comparing the title screen with the desktop build's drawing of it when
#     that build has its screenshot tool (build/bin/app-screenshots).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
started=$SECONDS

"$root/scripts/deps.sh" "$root/scripts/packages-web-test.txt"

"$root/scripts/build-web.sh"

# The test's npm packages, as the lock file has them; again only when it changed.
tests="$root/tests/web"
if ! cmp -s "$tests/package-lock.json" "$tests/node_modules/.package-lock.json.installed" 2>/dev/null; then
  (cd "$tests" && npm ci --no-audit --no-fund --loglevel=error)
  cp "$tests/package-lock.json" "$tests/node_modules/.package-lock.json.installed"
fi

desktop="${QB_HOST_BUILD:-$root/build}"
reference=""
if [ -x "$desktop/bin/app-screenshots" ]; then
  reference="$(mktemp -d "${TMPDIR:-/tmp}/qb-web-reference.XXXXXX")"
  trap 'rm -rf "$reference"' EXIT
  (cd "$desktop/bin" && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ./app-screenshots "$reference" >/dev/null)
  export QB_DESKTOP_TITLE="$reference/title.png"
fi

(cd "$tests" && node --test)
echo "web tests: $((SECONDS - started)) s"
