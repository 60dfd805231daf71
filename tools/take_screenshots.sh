#!/bin/bash
# Takes the README pictures in docs/ from a run of Tarvelo on the sample data
# (tools/sample_data.py) under Xvfb, using it as a person would: it adds a
# bill item by typing, corrects a cell of the daily log, asks to delete two
# records and thinks better of it, imports the sample drawing through the DXF
# page's file dialog and selects a layer of its results, then starts the
# program again, searches the bill and pictures the pages.
#
# Usage: tools/take_screenshots.sh [PROGRAM]   (default: build/release/tarvelo,
#        which tools/run.sh builds). Needs xvfb-run, xdotool and ImageMagick.
set -eu
here="$(cd "$(dirname "$0")/.." && pwd)"

if [ "${1:-}" != --inside ]; then
    program="$(realpath "${1:-$here/build/release/tarvelo}")"
    [ -x "$program" ] || { echo "take_screenshots: $program is not built" >&2; exit 1; }
    # A plain folder name, since the settings page shows the data folder.
    scratch="${TMPDIR:-/tmp}/tarvelo-ornek"
    mkdir "$scratch" || { echo "take_screenshots: remove $scratch first" >&2; exit 1; }
    trap 'rm -rf "$scratch"' EXIT
    python3 "$here/tools/sample_data.py" --appdata "$scratch" --dxf "$scratch/ornek_kat_plani.dxf" >/dev/null
    xvfb-run -a -s "-screen 0 1500x900x24" "$0" --inside "$program" "$scratch"
    exit
fi

program=$2
scratch=$3
docs="$here/docs"
mkdir -p "$docs"

# Places in the 1380 x 820 main window.
menu_x=90
menu_home=179
menu_daily=267
menu_metraj=311
menu_dxf=355
menu_backup=707
menu_settings=751
metraj_inputs_y=159
metraj_inputs_x=(400 585 770 955 1138)
metraj_add_x=1285
metraj_search=(825 231)
# Cells of the daily log's table: the weather of the first record, the date
# of the second and third.
daily_weather=(612 358)
daily_rows_x=400
daily_rows_y=(388 418)
dxf_button=(825 139)
# The DUVAR row of the results, the second.
dxf_walls_row=(340 253)

start() {
    APPDATA="$scratch" QT_QPA_PLATFORM=xcb "$program" >>"$scratch/program.log" 2>&1 &
    pid=$!
    window=""
    for _ in $(seq 100); do
        window="$(xdotool search --all --onlyvisible --pid "$pid" --name '^Tarvelo$' 2>/dev/null | head -n 1)" || true
        [ -n "$window" ] && break
        sleep 0.2
    done
    [ -n "$window" ] || { echo "take_screenshots: no window" >&2; exit 1; }
    sleep 1.5
}

click() {
    xdotool mousemove --window "$window" "$1" "$2" click 1
    sleep 0.6
}

shoot() {
    # No pointer in the picture: it rests outside the window.
    xdotool mousemove 1450 880
    sleep 0.4
    import -window "$window" "$docs/$1"
    echo "docs/$1"
}

# The screen where the window is, with the message box over it (a window of
# its own).
shoot_with_box() {
    xdotool mousemove 1450 880
    sleep 0.4
    eval "$(xdotool getwindowgeometry --shell "$window")"
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$docs/$1"
    echo "docs/$1"
}

stop() {
    python3 "$here/tests/packaging/close_window.py" "$window"
    wait "$pid"
}

# First run: add a bill item by typing, import the drawing.
start
click "$menu_x" "$menu_metraj"
item=("15.300.1001" "Dış cephe boyası" "m²" "812,4" "96,5")
for i in "${!item[@]}"; do
    click "${metraj_inputs_x[$i]}" "$metraj_inputs_y"
    # Letters outside the keyboard map (ı, ş, ²) need a slow pace.
    xdotool type --delay 80 "${item[$i]}"
done
click "$metraj_add_x" "$metraj_inputs_y"

# Correct a cell of the daily log: a double click opens it, Enter keeps it.
weather="Güneşli, 29 derece"
click "$menu_x" "$menu_daily"
xdotool mousemove --window "$window" "${daily_weather[@]}" click --repeat 2 --delay 120 1
sleep 0.6
xdotool key ctrl+a
xdotool type --delay 80 "$weather"
shoot duzenleme.png
xdotool key Return
sleep 0.6

# Two rows selected and Delete: the question, answered with Escape.
click "$daily_rows_x" "${daily_rows_y[0]}"
xdotool keydown shift
click "$daily_rows_x" "${daily_rows_y[1]}"
xdotool keyup shift
xdotool key Delete
sleep 1
shoot_with_box silme.png
xdotool key Escape
sleep 0.6

click "$menu_x" "$menu_dxf"
click "${dxf_button[@]}"
dialog=""
for _ in $(seq 50); do
    dialog="$(xdotool search --onlyvisible --name '^DXF Se' 2>/dev/null | head -n 1)" || true
    [ -n "$dialog" ] && break
    sleep 0.2
done
[ -n "$dialog" ] || { echo "take_screenshots: no file dialog" >&2; exit 1; }
# Without a window manager the keys go to the window under the pointer.
eval "$(xdotool getwindowgeometry --shell "$dialog")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + 12))
sleep 0.5
xdotool type --delay 10 "$scratch/ornek_kat_plani.dxf"
xdotool key Return
sleep 1.5
shoot dxf.png
# The walls' row selected: its lines in full, the other layers dimmed.
click "${dxf_walls_row[@]}"
sleep 0.6
shoot dxf_katman.png
stop

# Typing is only as reliable as the X server's key map: check what was saved.
python3 - "$scratch/Brelvok/Tarvelo/data.json" "$weather" "${item[@]}" <<'CHECK'
import json, sys
document = json.load(open(sys.argv[1], encoding="utf-8"))
typed = dict(zip(["Poz", "Tanım", "Birim", "Miktar", "Birim Fiyat"], sys.argv[3:]))
last = document["metraj"][-1]
if any(last.get(key) != value for key, value in typed.items()):
    sys.exit(f"take_screenshots: the typed bill item was saved as {last}")
if document["daily"][0]["Hava"] != sys.argv[2]:
    sys.exit(f"take_screenshots: the corrected cell was saved as {document['daily'][0]}")
if len(document["daily"]) != 3:
    sys.exit("take_screenshots: the records that were to stay were deleted")
if not document["dxf"]:
    sys.exit("take_screenshots: the drawing was not imported")
CHECK

# Second run: the pages as the next start shows them.
start
shoot screenshot.png
click "$menu_x" "$menu_metraj"
shoot metraj.png
click "${metraj_search[@]}"
xdotool type --delay 80 "beton"
sleep 0.6
shoot arama.png
click "$menu_x" "$menu_backup"
shoot yedekleme.png
click "$menu_x" "$menu_settings"
shoot ayarlar.png
click "$menu_x" "$menu_home"
stop
