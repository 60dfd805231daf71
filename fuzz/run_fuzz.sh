#!/bin/sh
# Runs every fuzz target for a bounded time over its seed corpus.
#   fuzz/run_fuzz.sh BUILD_DIR [SECONDS]
# BUILD_DIR is a build with TARVELO_BUILD_FUZZ=ON. New inputs go to
# BUILD_DIR/fuzz-work/<target>/corpus; a crash, a broken property, a hang
# (10 s on one input) or more than 2 GB of memory fails the run, and the
# reproducer is kept under BUILD_DIR/fuzz-work/<target>/ and printed in
# base64 so that a CI log alone shows it. Reproduce with
#   BUILD_DIR/fuzz/<target> <reproducer file>
set -u
build="$(cd "$1" && pwd)"
seconds="${2:-30}"
here="$(cd "$(dirname "$0")" && pwd)"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

failed=""
for target in fuzz_json fuzz_dxf fuzz_decimal fuzz_version fuzz_http_response; do
    work="$build/fuzz-work/$target"
    rm -rf "$work"
    mkdir -p "$work/corpus" "$work/artifacts"
    dict="$here/${target#fuzz_}.dict"
    log="$work/log.txt"
    echo "== $target: ${seconds} s"
    "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -dict="$dict" -artifact_prefix="$work/artifacts/" \
        "$work/corpus" "$here/corpus/$target" >"$log" 2>&1
    status=$?
    grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|#[0-9]+ *DONE)' "$log" \
        | sed "s/^/   /"
    if [ "$status" -ne 0 ] || [ -n "$(ls -A "$work/artifacts")" ]; then
        failed="$failed $target"
        echo "!! $target failed (exit $status); the end of its log:"
        tail -n 60 "$log"
        for artifact in "$work/artifacts"/*; do
            [ -f "$artifact" ] || continue
            echo "!! reproducer: $artifact ($(wc -c <"$artifact") bytes), base64:"
            base64 "$artifact"
            echo "!! hex:"
            od -An -tx1 -v "$artifact" | head -n 64
        done
    fi
done

if [ -n "$failed" ]; then
    echo "Fuzzing found faults in:$failed"
    exit 1
fi
echo "Fuzzing: no findings."
