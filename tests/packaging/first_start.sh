#!/bin/bash
# Runs under an X server: starts PROGRAM with APPDATA set to DATA_ROOT, waits
# for its main window, saves a picture of the window to SHOT, closes the
# window as a window manager's close button does and ends with the program's
# exit status. Status 90: no window appeared; 91: the program went on
# running after its window was closed.
#
# Usage: first_start.sh PROGRAM DATA_ROOT SHOT
set -u
program=$1
data_root=$2
shot=$3
here="$(cd "$(dirname "$0")" && pwd)"

APPDATA="$data_root" QT_QPA_PLATFORM=xcb "$program" >"$shot.log" 2>&1 &
pid=$!

window=""
for _ in $(seq 150); do
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid"
        echo "first_start: $program ended (status $?) before showing a window"
        cat "$shot.log"
        exit 90
    fi
    window="$(xdotool search --all --onlyvisible --pid "$pid" --name '^Tarvelo$' 2>/dev/null | head -n 1)"
    [ -n "$window" ] && break
    sleep 0.2
done
if [ -z "$window" ]; then
    echo "first_start: no window titled Tarvelo within 30 s"
    kill "$pid"
    wait "$pid"
    exit 90
fi

# The window is mapped before its first paint is done.
sleep 1
import -window "$window" "$shot" || echo "first_start: no picture of window $window"
python3 "$here/close_window.py" "$window"

for _ in $(seq 100); do
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid"
        exit $?
    fi
    sleep 0.2
done
echo "first_start: still running 20 s after its window was closed"
kill "$pid"
wait "$pid"
exit 91
