#!/bin/sh
# The peak resident memory and the time of tarvelo-dxf on the drawings that
# strain the reader's memory, on one core and on all (the goal: at most
# 64 MB on each at any number of threads; the polyline drawings at least 3
# times faster on all cores than on one):
#   - one closed LWPOLYLINE of 10,000,000 vertices (290 MB);
#   - 100 contour LWPOLYLINEs of 100,000 vertices;
#   - 10,000,000 LINEs of length 1 on 3 layers;
#   - a comment line of 300 MB before a LINE;
#   - a LINE on a layer named by 100 MB (the name is kept as its place in
#     the file and read again as its record is written, in stretches);
#   - 110 MB of LINEs whose only line break is U+2028, and the same with NEL;
#   - a sparse file of 3 GB (zeros: one line without a break).
# The drawings are written into BUILD_DIR/bench/dxf/memory-drawings and
# removed at the end (KEEP=1 keeps them).
#
#   bench/dxf/measure_memory.sh BUILD_DIR
#
# BUILD_DIR is a build configured with -DTARVELO_BUILD_BENCH=ON; RUNS sets
# the runs of each command (default 3; the median time and the largest peak
# are printed).
set -eu
build="$(cd "$1" && pwd)"
runs="${RUNS:-3}"
drawings="$build/bench/dxf/memory-drawings"
mkdir -p "$drawings"
cmake --build "$build" --target tarvelo-dxf make_dxf_drawing >/dev/null
make_drawing="$build/bench/dxf/make_dxf_drawing"
"$make_drawing" --polyline 10000000 "$drawings/polyline.dxf"
"$make_drawing" --contours 100 "$drawings/contours.dxf"
"$make_drawing" --tiny-lines 10000000 "$drawings/tiny-lines.dxf"
"$make_drawing" --comment 300M "$drawings/comment.dxf"
"$make_drawing" --layer-name 100M "$drawings/layer-name.dxf"
"$make_drawing" --u2028 110M "$drawings/u2028.dxf"
"$make_drawing" --nel 110M "$drawings/nel.dxf"
rm -f "$drawings/sparse.dxf"
truncate -s 3G "$drawings/sparse.dxf"

python3 - "$runs" "$drawings" "$build/cli/tarvelo-dxf" <<'PY'
import os, statistics, subprocess, sys, time

runs, folder, program = int(sys.argv[1]), sys.argv[2], sys.argv[3]
cpus = sorted(os.sched_getaffinity(0))

def run(command):
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    if status != 0:
        sys.exit(f"{' '.join(command)}: status {status}")
    return time.perf_counter() - start, usage.ru_maxrss * 1024

with open("/proc/loadavg") as f:
    load = " ".join(f.read().split()[:3])
print(f"date: {time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}, load: {load}, "
      f"cores: {len(cpus)}, runs: {runs} (median time, largest peak)")
print(f"{'drawing':<16}{'1 core s':>10}{'1 core MB':>11}{'all s':>8}{'all MB':>8}{'speed-up':>10}")
for name in ["polyline", "contours", "tiny-lines", "comment", "layer-name", "u2028", "nel", "sparse"]:
    path = os.path.join(folder, name + ".dxf")
    figures = []
    for pinned in (["taskset", "-c", str(cpus[0])], []):
        results = [run(pinned + [program, path]) for _ in range(runs)]
        figures.append((statistics.median(r[0] for r in results), max(r[1] for r in results)))
    (one_s, one_mb), (all_s, all_mb) = figures
    print(f"{name:<16}{one_s:>10.2f}{one_mb / 1e6:>11.1f}{all_s:>8.2f}{all_mb / 1e6:>8.1f}{one_s / all_s:>9.1f}x")
PY
[ "${KEEP:-0}" = 1 ] || rm -rf "$drawings"
