#!/bin/sh
# Measures the DXF take-off end to end, side by side in one run, and prints
# every figure with the conditions it was taken under:
#   - tarvelo-dxf on one core (taskset -c 0) and on all cores, against wc -l
#     on the same file, page cache warm: medians of several runs;
#   - the peak resident memory of each run of tarvelo-dxf;
#   - the take-off in memory on one thread (bench_dxf_reader).
# Drawings (made once, kept in BUILD_DIR/bench/dxf/drawings): the generated
# AutoCAD-style drawing of 200 MiB and of 1 GiB, 400 MiB of bare 0/LINE pairs,
# one INSERT on each of 1,000,000 layers (about 26 MB), and 400 times one
# INSERT on each of 10,000 layers (112 MB: every piece meets every layer).
#
#   bench/dxf/measure.sh BUILD_DIR [BASELINE_BUILD_DIR]
#
# BUILD_DIR is a Release build configured with -DTARVELO_BUILD_BENCH=ON; a
# baseline build (an older version, say) is measured beside it. RUNS sets the
# number of runs of each command (default 7); DRAWINGS a subset of the names
# "200M 1G lines layers layers10k".
set -eu
build="$(cd "$1" && pwd)"
baseline="${2:+$(cd "$2" && pwd)}"
runs="${RUNS:-7}"
drawings="$build/bench/dxf/drawings"
mkdir -p "$drawings"

cmake --build "$build" --target tarvelo-dxf make_dxf_drawing bench_dxf_reader >/dev/null
make_drawing="$build/bench/dxf/make_dxf_drawing"
[ -f "$drawings/200M.dxf" ] || "$make_drawing" 200M "$drawings/200M.dxf"
[ -f "$drawings/1G.dxf" ] || "$make_drawing" 1G "$drawings/1G.dxf"
[ -f "$drawings/lines.dxf" ] || "$make_drawing" --lines 400M "$drawings/lines.dxf"
[ -f "$drawings/layers.dxf" ] || "$make_drawing" --layers 1000000 "$drawings/layers.dxf"
if [ ! -f "$drawings/layers10k.dxf" ]; then
    "$make_drawing" --layers 10000 "$drawings/layers10k-once.dxf"
    for _ in $(seq 400); do cat "$drawings/layers10k-once.dxf"; done >"$drawings/layers10k.dxf"
fi

echo "== Conditions"
echo "date:        $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "processor:   $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//') ($(nproc) usable)"
echo "load:        $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 min)"
echo "runs:        $runs of each command, medians; the figures include the program's start"

echo "== In memory, one thread (bench_dxf_reader, 32 MB drawing, taskset -c 0)"
for bench in "$build" ${baseline:+"$baseline"}; do
    [ -x "$bench/bench/dxf/bench_dxf_reader" ] || continue
    printf '   %-12s ' "$([ "$bench" = "$build" ] && echo tarvelo-dxf || echo baseline)"
    taskset -c 0 "$bench/bench/dxf/bench_dxf_reader" --benchmark_repetitions=5 \
        --benchmark_report_aggregates_only=true 2>/dev/null | grep median \
        | sed 's/.*bytes_per_second=\([0-9.]*\)M.*/\1 MiB\/s (median of 5)/'
done

python3 - "$runs" "$drawings" "$build/cli/tarvelo-dxf" "${baseline:+$baseline/cli/tarvelo-dxf}" \
    "${DRAWINGS:-200M 1G lines layers layers10k}" <<'PY'
import os, statistics, subprocess, sys, time

runs, folder, program, old_program, names = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5].split()

def run(command):
    """Wall time in seconds and peak resident memory in bytes of one run."""
    start = time.perf_counter()
    with open(os.devnull, "wb") as null:
        process = subprocess.Popen(command, stdout=null, stderr=null)
        _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter() - start
    if status != 0:
        sys.exit(f"{' '.join(command)}: status {status}")
    return elapsed, usage.ru_maxrss * 1024

def measure(command):
    run(command)  # warm-up
    results = [run(command) for _ in range(runs)]
    return statistics.median(r[0] for r in results), max(r[1] for r in results)

programs = [("tarvelo-dxf", program)] + ([("baseline", old_program)] if old_program else [])
for name in names:
    path = os.path.join(folder, name + ".dxf")
    size = os.path.getsize(path)
    subprocess.run(["cat", path], stdout=subprocess.DEVNULL, check=True)  # into the page cache
    wc, _ = measure(["wc", "-l", path])
    print(f"== {name}.dxf: {size / 1e6:.1f} MB; wc -l {wc * 1000:.1f} ms")
    for label, binary in programs:
        for cores, prefix in (("1 core   ", ["taskset", "-c", "0"]), ("all cores", [])):
            seconds, rss = measure(prefix + [binary, path])
            print(f"   {label:12} {cores}  {seconds * 1000:8.1f} ms  {size / seconds / 1e9:5.2f} GB/s"
                  f"  {seconds / wc:5.2f} x wc -l  peak RSS {rss / 1e6:7.1f} MB")
PY
