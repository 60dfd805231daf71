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

. "$here/tools/screenshot_session.sh"

# Starts the program on the sample data with project $1 chosen (0: none).
start() {
    rm -rf "$scratch/data"
    python3 "$here/tools/sample_data.py" --appdata "$scratch/data" --filed --choose "$1" >/dev/null
    start_program "$scratch/data"
}

start 0
shoot projeler_ana_sayfa.png
stop

start 1
shoot proje_secili.png
stop
