#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test through CTest,
# one CMake preset (CMakePresets.json) a tree:
#   build/        release: unit, rendering, window and end-to-end tests
#   build-asan/   asan: AddressSanitizer + UndefinedBehaviorSanitizer, the long runs (label "asan")
#   build-tsan/   tsan: ThreadSanitizer, the audio hand-off stress test (label "tsan")
#   build-fuzz/   fuzz: clang + libFuzzer, the sound-project loader for a bounded time (label "fuzz")
# Warnings are errors here, as in CI.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh" test
"$root/scripts/format.sh" --check
# Every shell script of the project, by the rules of .shellcheckrc.
(cd "$root" && git ls-files -z '*.sh' .ci/run | xargs -0 shellcheck)
echo "shellcheck: every script is clean"
jobs="${QB_JOBS:-$(nproc)}" # QB_JOBS: parallel jobs, default all cores

run_suite() {   # preset
  local preset="$1"
  (cd "$root" &&
    cmake --preset "$preset" -DQB_WARNINGS_AS_ERRORS=ON >/dev/null &&
    cmake --build --preset "$preset" --parallel "$jobs" &&
    ctest --preset "$preset" -j "$jobs")
}

run_suite asan
run_suite tsan
run_suite fuzz
# The main suite last, so its summary closes the run.
run_suite release
# The Windows release under Wine and the Linux packages, against the main build.
"$root/scripts/test-windows.sh" "$root/build"
QB_HOST_BUILD="$root/build" QB_JOBS="$jobs" "$root/scripts/web-tests.sh" # the web build in headless Chromium
