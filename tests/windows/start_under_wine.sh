#!/bin/sh
# Runs under an X server: starts Tarvelo for Windows under Wine with APPDATA
# set to a Windows path, waits for its main window, checks that the data
# folder and its lock are there while it runs and that the main window is
# its only one, saves a picture of the window, uses it (use_under_wine.sh:
# the data file, the day's copy, the exports), closes the window as a window
# manager's close button does and checks that the program ended with status
# 0 and released its lock.
#
# Usage: start_under_wine.sh WINE PROGRAM.exe APPDATA DATA_DIR PICTURE
# PROGRAM.exe and APPDATA are Windows paths, DATA_DIR the Linux path of the
# data folder that APPDATA gives; it is made anew with a data file of an
# earlier day in it.
set -u
wine=$1
program=$2
appdata=$3
data_dir=$4
shot=$5
here="$(cd "$(dirname "$0")" && pwd)"

# A data file from an earlier day, its lines ending in LF as a Linux
# computer writes them: read, kept in the day's copy before the first save,
# then written with Windows' line ends (use_under_wine.sh).
rm -rf "$data_dir"
mkdir -p "$data_dir"
printf '{\n  "projects": [\n    {\n      "Proje Adı": "Eski Proje"\n    }\n  ]\n}\n' >"$data_dir/data.json"
touch -d '2 days ago' "$data_dir/data.json"

# Wine sets APPDATA itself for the programs it starts; a batch file's set
# comes after. The batch file waits for the program and ends with its status.
batch="$WINEPREFIX/drive_c/tarvelo-start.cmd"
printf '@echo off\r\nset "APPDATA=%s"\r\n"%s"\r\nexit /b %%ERRORLEVEL%%\r\n' "$appdata" "$program" >"$batch"
"$wine" cmd /c 'C:\tarvelo-start.cmd' </dev/null >"$shot.log" 2>&1 &
pid=$!

# The bounds only keep a hung start from hanging the stage: a first start on
# a busy machine with two cores, Wine's services and desktop starting anew,
# has been seen to take minutes.
window=""
for _ in $(seq 3000); do
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid"
        echo "start_under_wine: the program ended (status $?) before showing a window"
        cat "$shot.log"
        exit 1
    fi
    window="$(xdotool search --all --onlyvisible --name '^Tarvelo$' 2>/dev/null | head -n 1)"
    [ -n "$window" ] && break
    sleep 0.2
done
if [ -z "$window" ]; then
    echo "start_under_wine: no window titled Tarvelo within 600 s"
    cat "$shot.log"
    kill "$pid"
    exit 1
fi

# The window is mapped before its first paint is done.
sleep 2
status=0
import -window "$window" "$shot" || { echo "start_under_wine: no picture of window $window"; status=1; }
if [ ! -d "$data_dir" ] || [ ! -f "$data_dir/.tarvelo.lock" ]; then
    echo "start_under_wine: no data folder with its lock under APPDATA: $data_dir"
    status=1
fi
# The main window is the program's only window on the screen.
others="$(xdotool search --all --onlyvisible --class '^tarvelo\.exe$' 2>/dev/null | grep -v -x "$window")"
if [ -n "$others" ]; then
    echo "start_under_wine: other windows of the program show beside the main window:"
    for other in $others; do xdotool getwindowname "$other"; xdotool getwindowgeometry "$other"; done
    status=1
fi
. "$here/use_under_wine.sh"
python3 "$here/../packaging/close_window.py" "$window"

for _ in $(seq 600); do
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid"
        ended=$?
        if [ "$ended" -ne 0 ]; then
            echo "start_under_wine: the program ended with status $ended"
            cat "$shot.log"
            exit 1
        fi
        if [ -e "$data_dir/.tarvelo.lock" ]; then
            echo "start_under_wine: the lock is still there after the program ended"
            exit 1
        fi
        exit "$status"
    fi
    sleep 0.2
done
echo "start_under_wine: still running 120 s after its window was closed"
kill "$pid"
exit 1
