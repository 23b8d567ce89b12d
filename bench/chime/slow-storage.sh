#!/usr/bin/env bash
# slow-storage.sh: what the game waits for when its sound project lies on slow
# storage, every pread of it delayed (bench/support/SlowPread.cpp, preloaded;
# BENCH_SLOW_PREAD_MS, 100 ms unless set):
#
#   tests/support/xvfb-session.sh bench/chime/slow-storage.sh [BUILD_DIR] [REPEATS]
#   (BUILD_DIR defaults to build, REPEATS to 3)
#
# For each repeat, in turn, each with and then without the delay:
#   - the engine alone (bench-chime-slow-storage): the load's time, the
#     longest frame's engine calls while the music plays, release's time;
#   - the game in the X server: Escape as soon as its window shows (while the
#     project loads) and the time until the process has ended, the frames it
#     presented before Escape (counted by the preloaded swap counter); then
#     Escape four seconds into the title (the music playing) and that time.
# Prints one line a measurement and the machine's load (uptime) at the start
# and the end. Run by hand.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
repeats="${2:-3}"
bin="$build/bin"
slow="$build/lib/libbench_slow_pread.so"
counter="$build/lib/libbench_swap_counter.so"
source "$root/bench/support/window-bench.sh"
source "$root/tests/support/at-exit.sh"
bench_needs slow-storage "$bin/quembrite" "$bin/bench-chime-slow-storage" "$bin/Gemmolia.fev" "$slow" "$counter"
work="$(mktemp -d "${TMPDIR:-/tmp}/slow-storage.XXXXXX")"
at_exit rm -rf "$work"
now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }

# game PRELOAD WAIT: starts the game with PRELOAD (the swap counter, and the
# delay or not), sends Escape WAIT seconds after its window shows, prints the
# seconds until it has ended and the frames presented before Escape.
game() {
  local preload="$1" wait="$2" pid wid t0 t1 frames
  : >"$work/frames"
  (cd "$bin" && LD_PRELOAD="$preload" BENCH_SWAP_COUNT_FILE="$work/frames" exec ./quembrite >/dev/null 2>&1) &
  pid=$!
  wid="$(window_of "$pid" 60)" || { echo "slow-storage: the game opened no window" >&2; exit 1; }
  sleep "$wait"
  frames="$(tr -d ' ' <"$work/frames")"
  t0="$(now)"
  xdotool key --window "$wid" Escape
  wait "$pid" || true
  t1="$(now)"
  echo "$(elapsed "$t0" "$t1") s to exit, ${frames:-0} frames presented before Escape"
}

echo "load at the start: $(uptime)"
for ((r = 1; r <= repeats; ++r)); do
  for delay in slow fast; do
    if [ "$delay" = slow ]; then preload="$slow:$counter" engine_preload="$slow"; else preload="$counter" engine_preload=""; fi
    echo "repeat $r, ${delay} storage (${BENCH_SLOW_PREAD_MS:-100} ms a read when slow):"
    echo "  engine: $(cd "$bin" && LD_PRELOAD="$engine_preload" ./bench-chime-slow-storage Gemmolia.fev)"
    echo "  game, Escape at once: $(game "$preload" 0.3)"
    echo "  game, Escape in the title: $(game "$preload" 4)"
  done
done
echo "load at the end: $(uptime)"
