#!/bin/sh
# Measures the DXF take-off end to end, side by side in one run, and prints
# every figure with the conditions it was taken under and the goal it is
# held against:
#   - tarvelo-dxf on one core (taskset -c 0), on 2 and 4 cores and on all,
#     against wc -l on the same file, page cache warm: medians of several
#     runs (the figures include the program's start);
#   - the peak resident memory of each run of tarvelo-dxf;
#   - the take-off in memory on one thread (bench_dxf_reader);
#   - many layers: tarvelo-dxf and the window's import (dxf_import_probe)
#     of one INSERT on each of 1,000,000 layers, time and peak memory.
# Drawings (made once, kept in BUILD_DIR/bench/dxf/drawings): the generated
# AutoCAD-style drawing of 200 MiB and of 1 GiB, 400 MiB of bare 0/LINE pairs,
# one INSERT on each of 1,000,000 layers (28 MB), and 400 times one INSERT on
# each of 10,000 layers (112 MB: every piece meets every layer).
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

cmake --build "$build" --target tarvelo-dxf make_dxf_drawing bench_dxf_reader dxf_import_probe >/dev/null
make_drawing="$build/bench/dxf/make_dxf_drawing"
[ -f "$drawings/200M.dxf" ] || "$make_drawing" 200M "$drawings/200M.dxf"
[ -f "$drawings/1G.dxf" ] || "$make_drawing" 1G "$drawings/1G.dxf"
[ -f "$drawings/lines.dxf" ] || "$make_drawing" --lines 400M "$drawings/lines.dxf"
[ -f "$drawings/layers.dxf" ] || "$make_drawing" --layers 1000000 "$drawings/layers.dxf"
if [ ! -f "$drawings/layers10k.dxf" ]; then
    "$make_drawing" --layers 10000 "$drawings/layers10k-once.dxf"
    for _ in $(seq 400); do cat "$drawings/layers10k-once.dxf"; done >"$drawings/layers10k.dxf"
fi

python3 - "$runs" "$drawings" "$build" "$baseline" "${DRAWINGS:-200M 1G lines layers layers10k}" <<'PY'
import os, re, statistics, subprocess, sys, time

runs, folder, build, baseline, names = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5].split()
builds = [("tarvelo-dxf", build)] + ([("baseline", baseline)] if baseline else [])
cpus = sorted(os.sched_getaffinity(0))
summary = []

def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])

def run(command, env=None):
    """Wall time in seconds, peak resident memory in bytes and the first 64 KiB
    of the output of one run. The rest of the output is read and dropped: a
    child's peak counts the memory of this process at the moment it was
    started, so holding the records of a million layers here would show up
    in the next runs' figures."""
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
    output = process.stdout.read(1 << 16)
    while process.stdout.read(1 << 20):
        pass
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter() - start
    if status != 0:
        sys.exit(f"{' '.join(command)}: status {status}")
    return elapsed, usage.ru_maxrss * 1024, output

def measure(command, env=None):
    run(command, env)  # warm-up
    results = [run(command, env) for _ in range(runs)]
    return statistics.median(r[0] for r in results), max(r[1] for r in results), results

def pinned(count):
    return ["taskset", "-c", ",".join(str(c) for c in cpus[:count])] if count < len(cpus) else []

print("== Conditions")
print(f"date:        {time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}")
with open("/proc/cpuinfo") as f:
    model = next((l.split(":", 1)[1].strip() for l in f if l.startswith("model name")), "?")
print(f"processor:   {model} ({len(cpus)} usable)")
print(f"load:        {load()} (1, 5, 15 min) at the start")
print(f"runs:        {runs} of each command, medians; the figures include the program's start")

print("== In memory, one thread (bench_dxf_reader, 32 MiB drawing, taskset -c 0; goal >= 1.2 GB/s)")
for label, tree in builds:
    bench = os.path.join(tree, "bench/dxf/bench_dxf_reader")
    if not os.access(bench, os.X_OK):
        continue
    text = subprocess.run(["taskset", "-c", str(cpus[0]), bench, "--benchmark_repetitions=5",
                           "--benchmark_report_aggregates_only=true"], capture_output=True, text=True).stdout
    found = re.search(r"median.*bytes_per_second=([0-9.]+)([kMG])", text)
    if found:
        rate = float(found.group(1)) * {"k": 2**10, "M": 2**20, "G": 2**30}[found.group(2)] / 1e9
        print(f"   {label:12} {rate:5.2f} GB/s (median of 5)")
        if label == "tarvelo-dxf":
            summary.append(("in memory, one thread", f"{rate:.2f} GB/s", ">= 1.2 GB/s", rate >= 1.2))

cores = [("1 core   ", 1), ("2 cores  ", 2), ("4 cores  ", 4), (f"all ({len(cpus)})", len(cpus))]
for name in names:
    path = os.path.join(folder, name + ".dxf")
    size = os.path.getsize(path)
    subprocess.run(["cat", path], stdout=subprocess.DEVNULL, check=True)  # into the page cache
    wc, _, _ = measure(["wc", "-l", path])
    print(f"== {name}.dxf: {size / 1e6:.1f} MB; wc -l {wc * 1000:.1f} ms; load {load()}")
    for label, tree in builds:
        binary = os.path.join(tree, "cli/tarvelo-dxf")
        peak = 0
        for cores_label, count in cores:
            if count > len(cpus) or (count in (2, 4) and name not in ("200M", "1G")):
                continue
            seconds, rss, _ = measure(pinned(count) + [binary, path])
            print(f"   {label:12} {cores_label}  {seconds * 1000:8.1f} ms  {size / seconds / 1e9:5.2f} GB/s"
                  f"  {seconds / wc:5.2f} x wc -l  peak RSS {rss / 1e6:7.1f} MB")
            if label != "tarvelo-dxf":
                continue
            if name == "200M" and count == 1:
                summary.append(("one core, 200 MB", f"{seconds * 1000:.0f} ms, {size / seconds / 1e9:.2f} GB/s",
                                ">= 1 GB/s (<= 0.2 s), stretch 1.5 GB/s", size / seconds / 1e9 >= 1.0))
            if name == "200M" and count == len(cpus):
                summary.append((f"all {count} cores, 200 MB", f"{seconds / wc:.2f} x wc -l", "<= 1.5 x wc -l",
                                seconds / wc <= 1.5))
            peak = max(peak, rss)
        if label == "tarvelo-dxf" and name != "layers":
            summary.append((f"peak memory, {name}", f"{peak / 1e6:.0f} MB", "<= 64 MB", peak <= 64e6))
    if name == "layers":
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        for label, tree in builds:
            probe = os.path.join(tree, "bench/dxf/dxf_import_probe")
            if not os.access(probe, os.X_OK):
                continue
            seconds, rss, results = measure([probe, path], env)
            imports = [int(re.search(rb"import (\d+) ms", r[2]).group(1)) for r in results]
            print(f"   {label:12} window's import (dxf_import_probe)  {statistics.median(imports):6.0f} ms"
                  f" (process {seconds * 1000:.0f} ms)  peak RSS {rss / 1e6:7.1f} MB")

print(f"== Goals (load {load()} at the end)")
for what, figure, goal, met in summary:
    print(f"   {'met    ' if met else 'NOT MET'}  {what:34} {figure:28} goal {goal}")
PY
