#!/bin/sh
# Sourced by start_under_wine.sh once the main window shows: uses the program
# as a user does, with the mouse and the keyboard on the X display, and
# checks what it wrote under Windows: a project typed on the projects page is
# saved in the data file, whose lines end in CR LF; the day's first save kept
# the data file as it was in the day's copy under "yedekler"; the projects
# table exported as Excel CSV and as PDF through Windows' own save dialog.
#
# Needs: window (the main window's X id), data_dir (the data folder's Linux
# path, where the data file of an earlier day is, holding the project "Eski
# Proje"), WINEPREFIX. Sets status to 1 on any fault, with the reason printed.
#
# The places clicked are those of the window at its first size (1380 x 820),
# as the DejaVu fonts of the Wine prefix lay it out: the second menu entry,
# found below the selected one in a picture of the window, and the projects
# page's first input and its CSV and PDF buttons, where that page has them. Every step
# waits for what it should bring, up to a generous bound, and a step whose
# click came before the window was ready goes again.


project_name="Wine Deneme Projesi"
exports="$WINEPREFIX/drive_c/Tarvelo Disari"
exports_windows='C:\Tarvelo Disari'
rm -rf "$exports"
mkdir -p "$exports"

eval "$(xdotool getwindowgeometry --shell "$window")"
click() { xdotool mousemove $((X + $1)) $((Y + $2)) click 1; }

# wait_for SECONDS COMMAND...: polls until COMMAND succeeds.
wait_for() {
    bound=$(($1 * 5))
    shift
    for _ in $(seq "$bound"); do
        "$@" && return 0
        sleep 0.2
    done
    return 1
}

saved_with_project() { grep -q -F "\"Proje Adı\": \"$project_name\"" "$data_dir/data.json" 2>/dev/null; }

# The program's windows on the screen other than the main window.
other_windows() {
    xdotool search --all --onlyvisible --class '^tarvelo\.exe$' 2>/dev/null | grep -v -x "$window"
}
no_other_window() { [ -z "$(other_windows)" ]; }

# The message box that tells of a finished export, answered with Enter.
answer_message() {
    if ! wait_for 300 other_windows >/dev/null; then
        echo "use_under_wine: no message after $1"
        status=1
        return
    fi
    xdotool key Return
    if ! wait_for 120 no_other_window; then
        echo "use_under_wine: the message after $1 stays after Enter"
        status=1
    fi
}

# Types a name into the file name box of the save dialog titled $1 and
# presses Enter; waits for the file $2 to be written.
save_through_dialog() {
    dialog="$(wait_for 300 xdotool search --all --onlyvisible --name "^$1\$" >/dev/null &&
        xdotool search --all --onlyvisible --name "^$1\$" | head -n 1)"
    if [ -z "$dialog" ]; then
        echo "use_under_wine: no dialog \"$1\" within 300 s"
        status=1
        return 1
    fi
    # The file name box has the focus and the suggested name.
    xdotool key End
    for _ in $(seq 40); do xdotool key BackSpace; done
    xdotool type --delay 20 "$exports_windows\\$3"
    xdotool key Return
    if ! wait_for 300 test -s "$2"; then
        echo "use_under_wine: nothing written to $2 within 300 s"
        status=1
        return 1
    fi
    answer_message "$3"
}

before="$data_dir/data.json.before"
cp "$data_dir/data.json" "$before"

# The menu entry below the selected one ("Ana Sayfa"): the selected entry is
# the orange run in the sidebar's column, the next one half its height and
# the spacing below it.
picture="$data_dir.menu.png"
import -window "$window" "$picture"
projects_y="$(convert "$picture" -crop 1x400+100+100 -depth 8 rgb:- | python3 -c '
import sys
raw = sys.stdin.buffer.read()
rows = [y for y in range(len(raw) // 3)
        if all(abs(a - b) <= 12 for a, b in zip(raw[3 * y:3 * y + 3], (0xF9, 0x73, 0x16)))]
print(100 + rows[-1] + (rows[-1] - rows[0]) // 2 + 8 if rows else "")')"
rm -f "$picture"
if [ -z "$projects_y" ]; then
    echo "use_under_wine: no selected menu entry in the sidebar"
    status=1
    projects_y=222
fi

for _ in 1 2 3 4; do
    click 65 "$projects_y" # "Projeler"
    sleep 1
    click 438 157 # "Proje Adı"
    sleep 0.5
    xdotool type --delay 20 "$project_name"
    xdotool key Return
    wait_for 15 saved_with_project && break
done
if ! saved_with_project; then
    echo "use_under_wine: the project typed was not saved in $data_dir/data.json"
    status=1
else
    # Both projects, the earlier one kept; every line ends in CR LF.
    if python3 - "$data_dir/data.json" "$project_name" <<'PY'
import json, sys
data = open(sys.argv[1], "rb").read()
lines = data.split(b"\n")
names = [p.get("Proje Adı") for p in json.loads(data.decode("utf-8"))["projects"]]
sys.exit(0 if len(lines) > 2 and all(line.endswith(b"\r") for line in lines[:-1])
         and b"\r" not in lines[-1] and names[0] == "Eski Proje" and sys.argv[2] in names else 1)
PY
    then :; else
        echo "use_under_wine: the data file is not the two projects' JSON with CR LF line ends"
        status=1
    fi
    copies="$(find "$data_dir/yedekler" -name 'data-*.json' 2>/dev/null)"
    if [ "$(echo "$copies" | grep -c .)" -ne 1 ] || ! cmp -s "$copies" "$before"; then
        echo "use_under_wine: the day's copy is not the data file as it was before the first save: $copies"
        status=1
    fi
fi
rm -f "$before"

click 1191 779 # "Excel CSV Çıktı"
if save_through_dialog "Excel CSV Olarak Kaydet" "$exports/projeler.csv" projeler.csv; then
    if ! grep -q -F "$project_name" "$exports/projeler.csv" || ! grep -q -F "Proje Adı" "$exports/projeler.csv"; then
        echo "use_under_wine: the CSV export lacks the projects table"
        status=1
    fi
fi
click 1312 779 # "PDF Çıktı"
if save_through_dialog "PDF Olarak Kaydet" "$exports/projeler.pdf" projeler.pdf; then
    if [ "$(head -c 5 "$exports/projeler.pdf")" != "%PDF-" ]; then
        echo "use_under_wine: the PDF export is no PDF file"
        status=1
    fi
fi
