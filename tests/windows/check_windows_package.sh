#!/bin/sh
# Runs under an X server: the Windows package's test. Unpacks the ZIP into a
# fresh Wine prefix without a drive for the Linux folders, so that nothing
# outside the package can be loaded, starts the program from there and
# checks that its window shows and that it loaded Qt's platform plugin and
# the Schannel TLS backend from the package (the update check, 1.2 s after
# the start, asks for TLS); then takes off a drawing with the package's
# tarvelo-dxf.exe and compares the result with the known totals.
#
# Usage: check_windows_package.sh WINE ZIP PREFIX DRAWING.dxf TOTALS
# TOTALS holds the take-off with CR LF line ends.
set -u
wine=$1
zip_file=$2
prefix=$3
drawing=$4
totals=$5
here="$(cd "$(dirname "$0")" && pwd)"
wineserver="$(dirname "$wine")/wineserver"
[ -x "$wineserver" ] || wineserver="$(command -v wineserver)"

unset WINEPATH QT_PLUGIN_PATH QT_QPA_PLATFORM_PLUGIN_PATH
export WINEPREFIX="$prefix"
# The prefix's server and its programs end with the check, whatever way.
trap '"$wineserver" -k 2>/dev/null' EXIT
rm -rf "$prefix"
"$wine" wineboot --init </dev/null >/dev/null 2>&1
"$wineserver" -w
rm -f "$prefix/dosdevices/z:"
folder="$prefix/drive_c/Program Files"
mkdir -p "$folder"
unzip -q "$zip_file" -d "$folder"
cp "$drawing" "$prefix/drive_c/cizim.dxf"
cd "$folder/Tarvelo"

log="$prefix/start.log"
WINEDEBUG=+loaddll "$wine" 'C:\Program Files\Tarvelo\tarvelo.exe' >"$log" 2>&1 &
pid=$!
# Bounds against a hang only, generous for a busy machine with two cores.
window=""
for _ in $(seq 3000); do
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "check_windows_package: the program ended before showing a window"
        grep -v ':trace:loaddll:' "$log"
        exit 1
    fi
    window="$(xdotool search --all --onlyvisible --name '^Tarvelo$' 2>/dev/null | head -n 1)"
    [ -n "$window" ] && break
    sleep 0.2
done
status=0
if [ -z "$window" ]; then
    echo "check_windows_package: no window titled Tarvelo within 600 s"
    status=1
else
    sleep 4
    python3 "$here/../packaging/close_window.py" "$window"
fi
for _ in $(seq 600); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
done
if kill -0 "$pid" 2>/dev/null; then
    echo "check_windows_package: still running 120 s after its window was closed"
    kill "$pid"
    status=1
fi

# Wine's log of loaded libraries, its doubled backslashes made slashes.
sed -n 's/.*Loaded L"\([^"]*\)".*/\1/p' "$log" | sed 's|\\\\|/|g' >"$log.loaded"
for library in platforms/qwindows.dll styles/qwindowsvistastyle.dll tls/qschannelbackend.dll Qt6Core.dll libstdc++-6.dll; do
    if ! grep -q -i -F -x "C:/Program Files/Tarvelo/$library" "$log.loaded"; then
        echo "check_windows_package: not loaded from the package: $library"
        status=1
    fi
done
if grep -q -i '^Z:' "$log.loaded"; then
    echo "check_windows_package: loaded from outside the package:"
    grep -i '^Z:' "$log.loaded"
    status=1
fi

if ! WINEDEBUG=-all "$wine" 'C:\Program Files\Tarvelo\tarvelo-dxf.exe' --raw 'C:\cizim.dxf' </dev/null | cmp - "$totals"; then
    echo "check_windows_package: tarvelo-dxf.exe from the package gave other totals"
    status=1
fi
"$wineserver" -k 2>/dev/null
[ "$status" -eq 0 ] && echo "Windows package: the window shows, Qt and Schannel come from the package, the take-off matches."
exit $status
