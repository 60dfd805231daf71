#!/bin/sh
# Sets up the machine, builds Tarvelo with its tests and runs every test
# through CTest. Exits non-zero on any failure.
set -eu
here="$(cd "$(dirname "$0")/.." && pwd)"
run_start=$(date +%s)
"$here/tools/setup.sh" test
jobs="${TARVELO_JOBS:-$(nproc 2>/dev/null || echo 2)}"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"

cmake -S "$here" -B "$here/build/test" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVELO_BUILD_TESTS=ON -DTARVELO_BUILD_BENCH=ON
cmake --build "$here/build/test" -j "$jobs"
ctest --test-dir "$here/build/test" --output-on-failure -j "$jobs"
echo "== Build and tests took $(( $(date +%s) - run_start )) s"

# ---------------------------------------------------------------------------
# The branches other compilers take (MSVC has no __int128; other processors
# no SSE2), forced here with TARVELO_PORTABLE=ON: the widget-free library and
# its number, JSON and DXF tests, and the take-off of a generated drawing,
# which must match the first build's byte for byte. Then the Windows-only
# blocks of the sources that need no Qt, checked by the MinGW compiler.
# ---------------------------------------------------------------------------
echo "== Portable build (TARVELO_PORTABLE=ON) and its tests"
portable_tests="test_numbers test_json test_take_off_rules test_take_off_measures test_take_off_pieces
test_take_off_sinks test_dxf_file test_tarvelo_dxf"
cmake -S "$here" -B "$here/build/portable" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTARVELO_BUILD_TESTS=ON -DTARVELO_BUILD_BENCH=ON -DTARVELO_PORTABLE=ON
# shellcheck disable=SC2086
cmake --build "$here/build/portable" -j "$jobs" --target $portable_tests tarvelo-dxf
ctest --test-dir "$here/build/portable" --output-on-failure -j "$jobs" \
    -R "^($(echo $portable_tests | tr ' ' '|'))\$"
drawing="$here/build/portable/portable-check.dxf"
"$here/build/test/bench/dxf/make_dxf_drawing" 24M "$drawing" 16
"$here/build/test/cli/tarvelo-dxf" --raw "$drawing" >"$drawing.json"
"$here/build/portable/cli/tarvelo-dxf" --raw "$drawing" | cmp - "$drawing.json"
echo "Portable take-off: the same totals, byte for byte."
"$here/tools/check_windows_sources.sh"

# ---------------------------------------------------------------------------
# Windows: the program, tarvelo-dxf and every test program cross-built with
# MinGW-w64 against the shared Qt for Windows and run under Wine
# (tools/test_windows.sh). TARVELO_SKIP_WINDOWS=1 leaves it out of a quick
# local run; under CI (CI=true) it always runs.
# ---------------------------------------------------------------------------
if [ "${TARVELO_SKIP_WINDOWS:-0}" = 1 ] && [ "${CI:-}" = true ]; then
    echo "== TARVELO_SKIP_WINDOWS=1 is not taken under CI: the Windows stage runs"
fi
if [ "${TARVELO_SKIP_WINDOWS:-0}" != 1 ] || [ "${CI:-}" = true ]; then
    echo "== Windows build under Wine"
    status=0
    "$here/tools/test_windows.sh" "$here" "$jobs" "$here/build/test" || status=$?
    if [ "$status" = 77 ]; then
        echo "== WINDOWS STAGE NOT RUN: this machine has no Qt for Windows (see above)"
    elif [ "$status" != 0 ]; then
        exit "$status"
    fi
fi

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

echo "== The whole test command took $(( $(date +%s) - run_start )) s on $jobs jobs"
