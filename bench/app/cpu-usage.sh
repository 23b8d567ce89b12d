#!/usr/bin/env bash
# cpu-usage.sh: what the game costs a machine with no GPU, against a bare
# SDL2 + OpenGL 3.3 program that clears and presents at the same 60 fps
# pacing (bare-paced-window), in the same X server, interleaved.
#
#   tests/support/xvfb-session.sh bench/app/cpu-usage.sh [BUILD_DIR] [SECONDS] [REPEATS]
#   (BUILD_DIR defaults to build, SECONDS of each measurement to 5, REPEATS to 3)
#
# For each repeat, in turn: the bare program at 1280x720, the game's title
# screen at 1280x720 and then a round in the same process (a click on the
# first cell), the bare program full screen, the game full screen
# (Alt+Enter), title then round. Each measurement starts after a settling
# time and reads, over SECONDS, the process's CPU time of all its threads from
# /proc/PID/stat (the rasteriser's threads included) and its presented frames
# (counted by the preloaded libbench_swap_counter.so). Printed: the median of
# the repeats per scene, in % of one core, its ratio to the bare program's
# median at the same size, the frame rate, and the peak resident set.
# Extra environment (LP_NUM_THREADS=2, MESA_SHADER_CACHE_DISABLE=true) passes
# through to every program. CPU_USAGE_THREADS="all 2" measures each scene
# with the rasteriser's threads as many as it likes (all) and limited to 2
# (LP_NUM_THREADS=2), both inside each repeat, bare program and game alike,
# and prints a table for each. Run by hand: it takes about a minute a repeat
# and setting.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
seconds="${2:-5}"
repeats="${3:-3}"
bin="$build/bin"
preload="$build/lib/libbench_swap_counter.so"
source "$root/bench/support/window-bench.sh"
source "$root/tests/support/at-exit.sh"
bench_needs cpu-usage "$bin/quembrite" "$bin/bare-paced-window" "$preload"
work="$(mktemp -d "${TMPDIR:-/tmp}/cpu-usage.XXXXXX")"
at_exit rm -rf "$work"
ticks="$(getconf CLK_TCK)"

# start NAME COMMAND...: starts the program in bin/ with the frame counter
# preloaded and waits for its window; sets pid and wid.
start() {
  local name="$1"; shift
  : >"$work/$name.frames"
  (cd "$bin" && LD_PRELOAD="$preload" BENCH_SWAP_COUNT_FILE="$work/$name.frames" exec "$@" >/dev/null 2>&1) &
  pid=$!
  wid="$(window_of "$pid" 20)" || { echo "cpu-usage: $name opened no window" >&2; exit 1; }
}

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
frames() { tr -d ' \n' <"$1"; }
now() { date +%s.%N; }

# measure SCENE FRAMEFILE: appends "cpu% fps hwmMiB" to $work/SCENE.
measure() {
  local scene="$1" file="$2" c0 c1 f0 f1 t0 t1 hwm
  c0="$(cpu_ticks)"; f0="$(frames "$file")"; t0="$(now)"
  sleep "$seconds"
  c1="$(cpu_ticks)"; f1="$(frames "$file")"; t1="$(now)"
  hwm="$(awk '/^VmHWM/ { print $2 }' "/proc/$pid/status")"
  awk -v c0="$c0" -v c1="$c1" -v f0="${f0:-0}" -v f1="${f1:-0}" -v t0="$t0" -v t1="$t1" -v hz="$ticks" -v hwm="$hwm" \
    'BEGIN { dt = t1 - t0; printf "%.1f %.1f %.1f\n", 100 * (c1 - c0) / hz / dt, (f1 - f0) / dt, hwm / 1024 }' \
    >>"$work/$scene"
}

click_centre() {
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  xdotool mousemove --window "$wid" $((WIDTH / 2)) $((HEIGHT / 2)) click 1
}

# The rasteriser's thread settings to measure: the environment's alone, or
# those CPU_USAGE_THREADS lists ("all" leaves LP_NUM_THREADS unset).
read -r -a settings <<<"${CPU_USAGE_THREADS:-env}"
env_threads="${LP_NUM_THREADS-}" env_has_threads="${LP_NUM_THREADS+set}"
use_threads() { # setting: LP_NUM_THREADS as the setting says, for the programs started next
  case "$1" in
    env) if [ -n "$env_has_threads" ]; then export LP_NUM_THREADS="$env_threads"; else unset LP_NUM_THREADS; fi ;;
    all) unset LP_NUM_THREADS ;;
    *) export LP_NUM_THREADS="$1" ;;
  esac
}

# one_repeat SETTING: the bare program and the game at both sizes.
one_repeat() {
  local t="$1" size
  for size in 1280x720 1920x1080; do
    if [ "$size" = 1280x720 ]; then start bare ./bare-paced-window; else start bare ./bare-paced-window --fullscreen; fi
    sleep 2
    measure "$t-bare-$size" "$work/bare.frames"
    stop "$pid"

    start game ./quembrite
    if [ "$size" = 1920x1080 ]; then xdotool key --window "$wid" alt+Return; fi
    sleep 3
    measure "$t-title-$size" "$work/game.frames"
    click_centre
    sleep 1
    measure "$t-round-$size" "$work/game.frames"
    stop "$pid"
  done
}

for ((r = 1; r <= repeats; ++r)); do
  for t in "${settings[@]}"; do
    use_threads "$t"
    one_repeat "$t"
  done
  echo "cpu-usage: repeat $r of $repeats done" >&2
done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
for t in "${settings[@]}"; do
  case "$t" in
    env) ;;
    all) echo "rasteriser threads: all" ;;
    *) echo "rasteriser threads: LP_NUM_THREADS=$t" ;;
  esac
  printf '%-18s %10s %8s %8s %10s\n' scene "CPU %" "x bare" fps "peak MiB"
  for size in 1280x720 1920x1080; do
    bare="$(cut -d' ' -f1 "$work/$t-bare-$size" | median)"
    for scene in bare title round; do
      f="$work/$t-$scene-$size"
      cpu="$(cut -d' ' -f1 "$f" | median)"
      fps="$(cut -d' ' -f2 "$f" | median)"
      hwm="$(cut -d' ' -f3 "$f" | median)"
      awk -v s="$scene-$size" -v c="$cpu" -v b="$bare" -v f="$fps" -v m="$hwm" \
        'BEGIN { printf "%-18s %10.1f %8.2f %8.1f %10.1f\n", s, c, c / b, f, m }'
    done
  done
done
