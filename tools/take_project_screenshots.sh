#!/bin/bash
# Takes the README pictures of working with several projects, in docs/, from
# runs of Tarvelo under Xvfb on the sample data with its records filed under
# the sample projects (tools/sample_data.py --filed): the home page with
# every project shown (a progress bar per project), then, started again with
# the first project chosen, its summary on the home page.
#
# Usage: tools/take_project_screenshots.sh [PROGRAM]   (default:
#        build/release/tarvelo, which tools/run.sh builds). Needs xvfb-run,
#        xdotool and ImageMagick.
set -eu
here="$(cd "$(dirname "$0")/.." && pwd)"

if [ "${1:-}" != --inside ]; then
    program="$(realpath "${1:-$here/build/release/tarvelo}")"
    [ -x "$program" ] || { echo "take_project_screenshots: $program is not built" >&2; exit 1; }
    scratch="$(mktemp -d "${TMPDIR:-/tmp}/tarvelo-projeler.XXXXXX")"
    trap 'rm -rf "$scratch"' EXIT
    xvfb-run -a -s "-screen 0 1500x900x24" "$0" --inside "$program" "$scratch"
    exit
fi

program=$2
scratch=$3
docs="$here/docs"
mkdir -p "$docs"

# Starts the program on the sample data with project $1 chosen (0: none).
start() {
    rm -rf "$scratch/data"
    python3 "$here/tools/sample_data.py" --appdata "$scratch/data" --filed --choose "$1" >/dev/null
    APPDATA="$scratch/data" QT_QPA_PLATFORM=xcb "$program" >>"$scratch/program.log" 2>&1 &
    pid=$!
    window=""
    for _ in $(seq 100); do
        window="$(xdotool search --all --onlyvisible --pid "$pid" --name '^Tarvelo$' 2>/dev/null | head -n 1)" || true
        [ -n "$window" ] && break
        sleep 0.2
    done
    [ -n "$window" ] || { echo "take_project_screenshots: no window" >&2; exit 1; }
    sleep 1.5
}

shoot() {
    # No pointer in the picture: it rests outside the window.
    xdotool mousemove 1450 880
    sleep 0.4
    import -window "$window" "$docs/$1"
    echo "docs/$1"
}

stop() {
    python3 "$here/tests/packaging/close_window.py" "$window"
    wait "$pid"
}

start 0
shoot projeler_ana_sayfa.png
stop

start 1
shoot proje_secili.png
stop
