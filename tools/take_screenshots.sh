#!/bin/bash
# Takes the README pictures in docs/ from a run of Tarvelo on the sample data
# (tools/sample_data.py) under Xvfb, using it as a person would: it adds a
# bill item by typing, corrects a cell of the daily log, asks to delete two
# records and thinks better of it, imports the sample drawing through the DXF
# page's file dialog and selects a layer of its results, then starts the
# program again, prints the bill to PDF through its button, searches the
# bill and pictures the pages. The first page of the bill's PDF becomes a
# picture too, checked for what a reader must find on it: every item, the
# grand total and the company's name, in dark text on a white page.
#
# Usage: tools/take_screenshots.sh [PROGRAM]   (default: build/release/tarvelo,
#        which tools/run.sh builds). Needs xvfb-run, xdotool, ImageMagick and
#        poppler-utils.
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
. "$here/tools/screenshot_session.sh"

# Places in the 1380 x 820 main window. The menu's entries as it first
# shows, at its top, under the sidebar's "Proje:" chooser; the last one is
# reached once the menu is scrolled to its end.
menu_x=90
menu_home=217
menu_daily=305
menu_metraj=349
menu_dxf=393
menu_backup=745
menu_settings_at_end=751
metraj_inputs_y=159
metraj_inputs_x=(400 585 770 955 1138)
metraj_add_x=1285
metraj_search=(825 231)
metraj_pdf=(1311 779)
# Cells of the daily log's table: the weather of the first record, the date
# of the second and third.
daily_weather=(612 358)
daily_rows_x=400
daily_rows_y=(388 418)
dxf_button=(825 139)
# The DUVAR row of the results, the second.
dxf_walls_row=(340 253)

start() { start_program "$scratch"; }

click() {
    xdotool mousemove --window "$window" "$1" "$2" click 1
    sleep 0.6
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

# Scrolls the menu with the mouse wheel to its end ("down") or back to its
# top ("up").
scroll_menu() {
    local button=5
    [ "$1" = up ] && button=4
    xdotool mousemove --window "$window" "$menu_x" 500
    for _ in $(seq 10); do
        xdotool click "$button"
        sleep 0.05
    done
    sleep 0.4
}

# The id of the window titled as the pattern says, once it shows.
window_titled() {
    local found=""
    for _ in $(seq 50); do
        found="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)" || true
        [ -n "$found" ] && break
        sleep 0.2
    done
    [ -n "$found" ] || { echo "take_screenshots: no window $1" >&2; exit 1; }
    echo "$found"
}

# Without a window manager the keys go to the window under the pointer.
point_at() {
    eval "$(xdotool getwindowgeometry --shell "$1")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + 12))
    sleep 0.5
}

# Answers the file dialog titled as the pattern says with `path`.
answer_file_dialog() {
    point_at "$(window_titled "$1")"
    xdotool key ctrl+a
    xdotool type --delay 10 "$2"
    xdotool key Return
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
answer_file_dialog '^DXF Se' "$scratch/ornek_kat_plani.dxf"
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
# The bill to PDF, as a user prints it: the button, the save dialog, the box.
click "${metraj_pdf[@]}"
answer_file_dialog '^PDF Olarak Kaydet$' "$scratch/kesif_metraj.pdf"
point_at "$(window_titled '^Tamamlandı$')"
xdotool key Return
sleep 0.6
click "${metraj_search[@]}"
xdotool type --delay 80 "beton"
sleep 0.6
shoot arama.png
click "$menu_x" "$menu_backup"
shoot yedekleme.png
scroll_menu down
click "$menu_x" "$menu_settings_at_end"
shoot ayarlar.png
scroll_menu up
click "$menu_x" "$menu_home"
stop

# The PDF's first page as a picture, and in grey for the check below.
pdf="$scratch/kesif_metraj.pdf"
[ -f "$pdf" ] || { echo "take_screenshots: the bill was not printed to PDF" >&2; exit 1; }
pdftoppm -png -r 100 -f 1 -l 1 -singlefile "$pdf" "$docs/pdf_cikti"
echo "docs/pdf_cikti.png"
pdftoppm -gray -r 100 -f 1 -l 1 -singlefile "$pdf" "$scratch/page"
pdftotext -enc UTF-8 -f 1 -l 1 -bbox "$pdf" "$scratch/page.html"
python3 - "$scratch/Brelvok/Tarvelo/data.json" "$scratch/page.pgm" "$scratch/page.html" 100 <<'CHECK'
import json, re, sys
import xml.etree.ElementTree as ET

document = json.load(open(sys.argv[1], encoding="utf-8"))
items = document["metraj"]
company = document["company"]["Firma Adı"]
cents = sum(round(item["Toplam"] * 100) for item in items)
total = f"{cents // 100:,}".replace(",", ".") + f",{cents % 100:02d}"

# The words of the page and their boxes, in points, as a reader finds them.
words = [(w.text, float(w.get("yMin")), float(w.get("yMax")))
         for w in ET.parse(sys.argv[3]).getroot().iter("{http://www.w3.org/1999/xhtml}word")]
text = " ".join(word for word, _, _ in words)
for wanted in [company, "Keşif & Metraj", f"Genel Toplam: {total}"] + [item["Poz"] for item in items]:
    if wanted not in text:
        sys.exit(f"take_screenshots: the PDF's first page lacks {wanted!r}")

# The page as it prints: white paper, and dark ink on the band of each item.
data = open(sys.argv[2], "rb").read()
magic, width, height, depth, pixels = re.match(rb"(P5)\s+(\d+)\s+(\d+)\s+(\d+)\s(.*)", data, re.S).groups()
width, height = int(width), int(height)
scale = int(sys.argv[4]) / 72
white = sum(1 for value in pixels if value >= 235) / len(pixels)
if white < 0.8:
    sys.exit(f"take_screenshots: the PDF page is only {white:.0%} white")
least_ink = 1.0
for item in items:
    _, top, bottom = next(word for word in words if word[0] == item["Poz"])
    band = pixels[int(top * scale) * width:int(bottom * scale + 1) * width]
    ink = sum(1 for value in band if value < 110) / len(band)
    if ink < 0.01:
        sys.exit(f"take_screenshots: no dark text on the row of {item['Poz']} ({ink:.1%} ink)")
    least_ink = min(least_ink, ink)
print(f"docs/pdf_cikti.png: {len(items)} items, Genel Toplam: {total}; "
      f"{white:.0%} of the page white, at least {least_ink:.1%} dark on each item's row")
CHECK
