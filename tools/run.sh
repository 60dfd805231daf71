#!/bin/sh
# Sets up the machine, builds Tarvelo and starts it.
set -eu
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/tools/setup.sh" run
cmake -S "$here" -B "$here/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVELO_BUILD_TESTS=OFF
cmake --build "$here/build/release" --target tarvelo
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    exec xvfb-run -a "$here/build/release/tarvelo" "$@"
fi
exec "$here/build/release/tarvelo" "$@"
