#!/usr/bin/env bash
# Installs what is missing, builds the game (Release) and starts it from build/bin/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh" play
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DQB_BUILD_TESTS=OFF -DQB_BUILD_BENCH=OFF >/dev/null
cmake --build "$root/build" --parallel "$(nproc)" --target quembrite gemmolia_fev
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display is available: Quembrite needs a graphical desktop session to play." >&2
  exit 1
fi
cd "$root/build/bin"
exec ./quembrite
