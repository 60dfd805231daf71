#!/bin/sh
# Checks that the Windows-only blocks (_WIN32) of the sources that need no Qt
# headers compile: a syntax check with the MinGW-w64 compiler for Windows
# (Debian's g++-mingw-w64-x86-64-posix), under the portable branches too.
set -eu
here="$(cd "$(dirname "$0")/.." && pwd)"
compiler="$(command -v x86_64-w64-mingw32-g++-posix || command -v x86_64-w64-mingw32-g++ || true)"
if [ -z "$compiler" ]; then
    echo "check_windows_sources: no MinGW-w64 compiler (tools/setup.sh test installs it)" >&2
    exit 1
fi
# The widget-free sources without Qt: those with Windows-only blocks and
# those with compiler-specific branches.
sources="core/line_end.cpp core/numbers.cpp core/plain_numeral.cpp core/utf8.cpp
dxf/coordinate.cpp dxf/line_scanner.cpp dxf/layer_totals.cpp dxf/take_off_sink.cpp dxf/drawing_notes.cpp
dxf/name_index.cpp"
for portable in "" "-DTARVELO_PORTABLE"; do
    for source in $sources; do
        "$compiler" -std=c++20 -fsyntax-only -Wall -Wextra -Wpedantic -Werror $portable \
            -I"$here" "$here/$source"
    done
done
echo "Windows sources: the syntax check passed."
