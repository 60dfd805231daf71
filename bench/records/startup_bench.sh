#!/bin/sh
# Start-up with the generated data document of 100,000 records (25,000 in
# each of four registers, about 20 MB): the time from process start until the
# main window is shown, and the peak memory, over several runs.
#
#   bench/records/startup_bench.sh BUILD_DIR [RUNS]
#
# BUILD_DIR is a Release build configured with -DTARVELO_BUILD_BENCH=ON in
# which gen_data_document and tarvelo_startup_probe are built. Needs
# /usr/bin/time (GNU time) for the peak resident set size.
set -eu
build="${1:?usage: $0 BUILD_DIR [RUNS]}"
runs="${2:-15}"
generator="$build/bench/core/gen_data_document"
probe="$build/bench/records/tarvelo_startup_probe"
goal_ms=250
goal_kb=$((150 * 1024))

for program in "$generator" "$probe"; do
    [ -x "$program" ] || { echo "missing $program: build it first" >&2; exit 2; }
done

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/appdata/Brelvok/Tarvelo"
"$generator" "$scratch/appdata/Brelvok/Tarvelo/data.json"

export APPDATA="$scratch/appdata"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"

run_once() {
    start=$(date +%s%N)
    /usr/bin/time -f "%M" -o "$scratch/peak" "$probe" 2>"$scratch/log" || {
        cat "$scratch/log" >&2
        echo "start-up probe failed" >&2
        exit 1
    }
    end=$(date +%s%N)
    echo "$(( (end - start) / 1000000 )) $(cat "$scratch/peak")"
}

run_once >/dev/null # warm the file cache
: >"$scratch/results"
i=0
while [ "$i" -lt "$runs" ]; do
    run_once >>"$scratch/results"
    i=$((i + 1))
done

sort -n "$scratch/results" | awk -v goal_ms="$goal_ms" -v goal_kb="$goal_kb" '
    { ms[NR] = $1; if ($2 > peak) peak = $2 }
    END {
        median = (NR % 2) ? ms[(NR + 1) / 2] : (ms[NR / 2] + ms[NR / 2 + 1]) / 2
        printf "runs %d: median %d ms (min %d, max %d), peak %.1f MB\n", NR, median, ms[1], ms[NR], peak / 1024
        printf "goal: within %d ms and %d MB: time %s, memory %s\n", goal_ms, goal_kb / 1024,
               median <= goal_ms ? "met" : "NOT met", peak <= goal_kb ? "met" : "NOT met"
    }'
grep -v -e propagateSizeHints -e XDG_RUNTIME_DIR "$scratch/log" || true
