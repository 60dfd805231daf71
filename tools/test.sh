#!/bin/sh
# Sets up the machine, builds Tarvelo with its tests and runs every test
# through CTest. Exits non-zero on any failure.
set -eu
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/tools/setup.sh"
jobs="$(nproc 2>/dev/null || echo 2)"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"

cmake -S "$here" -B "$here/build/test" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVELO_BUILD_TESTS=ON
cmake --build "$here/build/test" -j "$jobs"
ctest --test-dir "$here/build/test" --output-on-failure -j "$jobs"
