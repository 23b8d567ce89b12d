#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test through CTest:
#   build/        Release build: unit, rendering, window and end-to-end tests
#   build-asan/   AddressSanitizer + UndefinedBehaviorSanitizer: the long runs (label "asan")
#   build-tsan/   ThreadSanitizer: the audio hand-off stress test (label "tsan")
#   build-fuzz/   clang + libFuzzer: the sound-project loader, for a bounded time (label "fuzz")
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh" test
"$root/scripts/format.sh" --check
jobs="$(nproc)"

run_suite() {   # dir, ctest label (or empty for all), extra cmake args...
  local dir="$1" label="$2"; shift 2
  cmake -S "$root" -B "$root/$dir" -DQB_BUILD_TESTS=ON -DQB_BUILD_BENCH=ON "$@" >/dev/null
  cmake --build "$root/$dir" --parallel "$jobs"
  local sel=()
  [ -n "$label" ] && sel=(-L "$label")
  (cd "$root/$dir" && ctest --output-on-failure --timeout 900 -j "$jobs" "${sel[@]}")
}

run_suite build-asan asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQB_SANITIZE=address,undefined -DQB_BUILD_BENCH=OFF
run_suite build-tsan tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQB_SANITIZE=thread -DQB_BUILD_BENCH=OFF
run_suite build-fuzz fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQB_FUZZ=ON -DQB_BUILD_BENCH=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
# The main suite last, so its summary closes the run.
run_suite build "" -DCMAKE_BUILD_TYPE=Release
QB_HOST_BUILD="$root/build" QB_JOBS="$jobs" "$root/scripts/web-tests.sh" # the web build in headless Chromium
