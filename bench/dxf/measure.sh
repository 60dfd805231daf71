#!/bin/sh
# Times tarvelo-dxf on a generated AutoCAD-style drawing against wc -l on the
# same file, both from the page cache, and reports medians and the peak
# memory of the take-off. The drawing stays in the build folder.
#
#   bench/dxf/measure.sh BUILD_DIR [SIZE]      (SIZE such as 200M, the default)
#
# BUILD_DIR is a Release build configured with -DTARVELO_BUILD_BENCH=ON.
set -eu
build="$(cd "$1" && pwd)"
size="${2:-200M}"
drawing="$build/bench/dxf/drawing-$size.dxf"
results="$build/bench/dxf/hyperfine-$size.json"
program="$build/cli/tarvelo-dxf"

cmake --build "$build" --target tarvelo-dxf make_dxf_drawing >/dev/null
[ -f "$drawing" ] || "$build/bench/dxf/make_dxf_drawing" "$size" "$drawing"
cat "$drawing" >/dev/null

hyperfine -N --warmup 3 --runs 21 --export-json "$results" \
    "$program $drawing" "wc -l $drawing"

python3 - "$results" "$drawing" <<'PY'
import json, os, sys
runs = json.load(open(sys.argv[1]))["results"]
size = os.path.getsize(sys.argv[2])
take_off, wc = runs[0]["median"], runs[1]["median"]
print(f"file size        {size / 1e6:.1f} MB")
print(f"tarvelo-dxf      median {take_off * 1000:.1f} ms ({size / take_off / 1e9:.2f} GB/s)")
print(f"wc -l            median {wc * 1000:.1f} ms")
print(f"ratio            {take_off / wc:.2f} x wc -l")
PY

rss_kb=$(/usr/bin/time -f '%M' "$program" "$drawing" 2>&1 >/dev/null | tail -n 1)
size_bytes=$(wc -c <"$drawing")
python3 -c "
rss = $rss_kb * 1024; size = $size_bytes
print(f'peak RSS         {rss / 1e6:.1f} MB = {rss / size:.3f} x file size (limit {1.25 * size / 1e6 + 16.78:.1f} MB)')
"
