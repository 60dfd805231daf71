#!/bin/sh
# Sets up the machine, builds Tarvelo with its tests and runs every test
# through CTest. Exits non-zero on any failure.
set -eu
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/tools/setup.sh" test
jobs="${TARVELO_JOBS:-$(nproc 2>/dev/null || echo 2)}"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"

cmake -S "$here" -B "$here/build/test" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVELO_BUILD_TESTS=ON -DTARVELO_BUILD_BENCH=ON
cmake --build "$here/build/test" -j "$jobs"
ctest --test-dir "$here/build/test" --output-on-failure -j "$jobs"

# ---------------------------------------------------------------------------
# Reliability stages, after the normal run.
# 1. The whole test suite again, built with clang under AddressSanitizer and
#    UndefinedBehaviorSanitizer; the first report of either (or of
#    LeakSanitizer at a process's exit) fails that test.
# 2. Every fuzz target for a bounded time over its seed corpus; a finding
#    fails the run and its reproducer is printed (fuzz/run_fuzz.sh).
# TARVELO_SKIP_RELIABILITY=1 leaves both out, for a quick local run.
# ---------------------------------------------------------------------------
if [ "${TARVELO_SKIP_RELIABILITY:-0}" != 1 ]; then
    stage_start=$(date +%s)
    export ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1:strict_init_order=1"
    export LSAN_OPTIONS="suppressions=$here/tests/reliability/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

    echo "== Sanitizer build (address, undefined) and its tests"
    CC=clang CXX=clang++ cmake -S "$here" -B "$here/build/asan" -G Ninja \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVELO_BUILD_TESTS=ON -DTARVELO_SANITIZE=ON
    cmake --build "$here/build/asan" -j "$jobs"
    ctest --test-dir "$here/build/asan" --output-on-failure -j "$jobs"

    echo "== Fuzzing"
    CC=clang CXX=clang++ cmake -S "$here" -B "$here/build/fuzz" -G Ninja \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVELO_BUILD_TESTS=OFF -DTARVELO_BUILD_FUZZ=ON
    cmake --build "$here/build/fuzz" -j "$jobs" --target tarvelo_fuzz_targets
    "$here/fuzz/run_fuzz.sh" "$here/build/fuzz" "${TARVELO_FUZZ_SECONDS:-30}"

    echo "== Reliability stages took $(( $(date +%s) - stage_start )) s"
fi
