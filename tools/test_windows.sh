#!/bin/sh
# The Windows stage of tools/test.sh: Tarvelo, tarvelo-dxf and every test
# program cross-built for 64-bit Windows with MinGW-w64 against the shared
# Qt for Windows, then run under Wine on a virtual X display.
#   tools/test_windows.sh HERE JOBS LINUX_BUILD
# HERE is the checkout, LINUX_BUILD the build folder of the first stage
# (its drawing generator and tarvelo-dxf give the reference take-off).
#
# Everything lives in HERE/build/windows: the unpacked Qt (qt/), the build
# tree (tree/) and the Wine prefix (wineprefix/), made once per build folder.
set -eu
here="$1"
jobs="$2"
linux_build="$3"
base="$here/build/windows"
# The shared folder lies beside the checkout or beside one of the folders
# that hold it (a work tree's, a CI clone's).
qt_archive="${TARVELO_QT_MINGW_ARCHIVE:-}"
if [ -z "$qt_archive" ]; then
    dir="$(cd "$here" && pwd -P)"
    while :; do
        qt_archive="$(dirname "$dir")/shared/toolchains/qt-6.4.2-mingw64.tar.xz"
        [ -f "$qt_archive" ] && break
        [ "$dir" = / ] && { qt_archive=""; break; }
        dir="$(dirname "$dir")"
    done
fi
stage_start=$(date +%s)
mkdir -p "$base"

# --- the shared Qt, unpacked once for each archive --------------------------
# Without it there is nothing to build against: said loudly, with its own
# exit status, so that the caller can tell it from a failure.
if [ -z "$qt_archive" ] || [ ! -f "$qt_archive" ]; then
    echo "test_windows: Qt for Windows not found (shared/toolchains/qt-6.4.2-mingw64.tar.xz beside" \
        "the checkout or a folder above it, or TARVELO_QT_MINGW_ARCHIVE)" >&2
    exit 77
fi
stamp="$(stat -c '%s %Y' "$qt_archive")"
if [ ! -f "$base/qt/.unpacked" ] || [ "$(cat "$base/qt/.unpacked")" != "$stamp" ]; then
    rm -rf "$base/qt"
    tar -C "$base" -xJf "$qt_archive"
    echo "$stamp" >"$base/qt/.unpacked"
fi
# Qt's Turkish translation where this Qt looks for its translations, as
# Debian's qt6-translations-l10n puts it for the Linux build.
mkdir -p "$base/qt/translations"
cp "$(qtpaths6 --query QT_INSTALL_TRANSLATIONS)/qtbase_tr.qm" "$base/qt/translations/"

# --- the build ---------------------------------------------------------------
# Without the shared store on PostgreSQL: there is no libpq for Windows here
# (and pkg-config would offer Linux's).
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine="$(command -v wine64)"
wineserver="$(dirname "$wine")/wineserver"
[ -x "$wineserver" ] || wineserver="$(command -v wineserver)"
cmake -S "$here" -B "$base/tree" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVELO_BUILD_TESTS=ON \
    -DCMAKE_TOOLCHAIN_FILE="$base/qt/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$base/qt/mingw-w64-x86_64.cmake" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake -DTARVELO_POSTGRESQL=OFF \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$here/tests/windows/run_test_under_wine.sh" >/dev/null

# --- Wine ----------------------------------------------------------------------
# The program's own prefix, its fonts chosen: DejaVu alone. Wine would
# otherwise take every font of the Linux machine, among them the colour
# emoji font, whose bitmap-only faces Qt's GDI font engine can't measure.
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }
export WINEPREFIX="$base/wineprefix"
export WINEDEBUG=-all
export QT_QPA_PLATFORM=windows
export WINEDLLOVERRIDES="mscoree=;mshtml="
export FONTCONFIG_FILE="$base/fonts.conf"
cat >"$FONTCONFIG_FILE" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig><dir>/usr/share/fonts/truetype/dejavu</dir><cachedir>$base/fontconfig-cache</cachedir></fontconfig>
CONF
mingw_gcc="$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")"
mingw_lib=/usr/x86_64-w64-mingw32/lib
export WINEPATH="$(windows_path "$base/qt/bin");$(windows_path "$mingw_gcc");$(windows_path "$mingw_lib")"
# QtTest writes to the debugger's log, not to standard output, unless told.
export QT_ASSUME_STDERR_HAS_CONSOLE=1 QT_FORCE_STDERR_LOGGING=1
export QT_PLUGIN_PATH="$(windows_path "$base/qt/plugins")"
. "$here/tests/windows/lanes.sh"
# The test programs run in lanes side by side (lanes.sh), as many as the
# jobs up to three: beyond that the lanes' Wine servers and displays would
# cost more than the tests gain.
lanes=$((jobs < 3 ? jobs : 3))
[ "$lanes" -ge 1 ] || lanes=1
# Whatever way the stage ends, none of its X displays, Wine servers and
# Windows programs stays behind.
stop_wine() {
    stop_lanes
    for prefix in "$WINEPREFIX" "$base/package-prefix"; do
        # A server already gone makes wineserver -k fail: not a failure of
        # the stage.
        if [ -d "$prefix" ]; then
            WINEPREFIX="$prefix" "$wineserver" -k 2>/dev/null || true
        fi
    done
    return 0
}
trap stop_wine EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# The Wine prefixes are made while the build runs.
make_lane_prefixes "$lanes" &
prefixes=$!
cmake --build "$base/tree" -j "$jobs"
wait "$prefixes"

# --- the test programs -----------------------------------------------------------
echo "== Windows test programs under Wine"
# One Wine server for each lane for all its tests, instead of one started
# for each program and ended seconds after it. A window test that times out
# waiting for its window on a machine slowed by Wine goes again, up to three
# times in all. A failed test's log stays in test-logs/, named after the
# program.
start_lanes "$lanes"
export TARVELO_WINE_LANES="$base/lanes" TARVELO_WINE_LOG_DIR="$base/test-logs"
rm -rf "$TARVELO_WINE_LOG_DIR"
tests=0
ctest --test-dir "$base/tree" --output-on-failure -j "$jobs" --repeat until-pass:3 \
    --resource-spec-file "$base/lanes/resources.json" </dev/null || tests=$?
# The desktops belonged to the lanes' displays: the servers and their
# programs end with them, and the next program starts them anew.
stop_lanes
if [ "$tests" -ne 0 ]; then
    echo "test_windows: Windows tests failed; their logs: $(ls -d "$TARVELO_WINE_LOG_DIR"/*.log 2>/dev/null | tr '\n' ' ')"
    exit "$tests"
fi

# --- tarvelo-dxf: the Linux take-off byte for byte, its line ends CR LF -----
# A drawing of 200 MB: large enough that a distance computed otherwise on
# one platform (another C library's hypot) shows in the totals' last digits.
echo "== tarvelo-dxf.exe under Wine against the Linux build"
drawing="$base/windows-check.dxf"
"$linux_build/bench/dxf/make_dxf_drawing" 200M "$drawing" 16
"$linux_build/cli/tarvelo-dxf" --raw "$drawing" | sed 's/$/\r/' >"$drawing.crlf.json"
# Seconds since the epoch, to the millisecond.
now() { date +%s.%3N; }
take_off() {
    started=$(now)
    "$@" --raw "$drawing" </dev/null >"$drawing.out"
    awk -v end="$(now)" -v start="$started" 'BEGIN { printf "%.2f", end - start }'
}
# One core: the first of those the stage may use.
core="$(taskset -pc $$ | sed 's/.*: *//; s/[-,].*//')"
linux_one_core=$(take_off taskset -c "$core" "$linux_build/cli/tarvelo-dxf")
windows_one_core=$(take_off taskset -c "$core" "$wine" "$base/tree/cli/tarvelo-dxf.exe")
cmp "$drawing.out" "$drawing.crlf.json"
windows_all_cores=$(take_off "$wine" "$base/tree/cli/tarvelo-dxf.exe")
cmp "$drawing.out" "$drawing.crlf.json"
rm -f "$drawing.out"
echo "Windows take-off, one core and all cores: the Linux totals, byte for byte (CR LF)."
echo "Take-off of $(stat -c %s "$drawing") bytes on one core: Linux ${linux_one_core} s," \
    "Windows under Wine ${windows_one_core} s (with Wine's start); all cores under Wine ${windows_all_cores} s."

# tarvelo-dxf ran without an X display, and the Wine desktop it started has
# none: a window opened on it would never show. The server and its programs
# end here, and the program's start below brings them up on its display.
"$wineserver" -k 2>/dev/null || true
"$wineserver" -w 2>/dev/null || true

# --- the program itself, its data folder under a Windows APPDATA ------------
screen="-screen 0 1920x1080x24"
echo "== tarvelo.exe under Wine"
appdata='C:\Tarvelo Sinama\AppData'
data_dir="$WINEPREFIX/drive_c/Tarvelo Sinama/AppData/Brelvok/Tarvelo"
rm -rf "$WINEPREFIX/drive_c/Tarvelo Sinama"
shot="$base/windows-window.png"
xvfb-run -a -s "$screen" sh "$here/tests/windows/start_under_wine.sh" "$wine" \
    "$(windows_path "$base/tree/tarvelo.exe")" "$appdata" "$data_dir" "$shot" </dev/null
python3 "$here/tests/windows/check_window_shot.py" "$shot"

# --- the package: made, unpacked into a fresh prefix and started from there --
echo "== The Windows package"
package="$base/Tarvelo-windows-x64.zip"
"$here/tools/make_windows_package.sh" "$base/tree" "$base/qt" "$package"
echo "$(basename "$package"): $(stat -c %s "$package") bytes"
xvfb-run -a -s "$screen" sh "$here/tests/windows/check_windows_package.sh" "$wine" "$package" \
    "$base/package-prefix" "$drawing" "$drawing.crlf.json" </dev/null

echo "== Windows stage took $(( $(date +%s) - stage_start )) s"
