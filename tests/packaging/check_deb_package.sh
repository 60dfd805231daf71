#!/bin/bash
# Makes the Debian package from the build tree with cpack, unpacks it into a
# scratch root and checks what a user gets from it: the control fields and
# the dependencies, the file layout, the desktop entry and the icons, the
# software centres' metainfo, the command-line take-off, and a first start
# of the installed program under Xvfb that shows its window with the logo and
# ends with status 0 once the window is closed.
#
# Usage: check_deb_package.sh BUILD_DIR SOURCE_DIR VERSION
set -u
build=$1
source=$2
version=$3
here="$(cd "$(dirname "$0")" && pwd)"

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

for tool in cpack dpkg-deb dpkg-query objdump xvfb-run xdotool import convert compare python3 file appstreamcli; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "FAIL: $tool is missing (tools/setup.sh installs it)"
        exit 1
    fi
done

scratch="$(mktemp -d "${TMPDIR:-/tmp}/tarvelo-deb.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

# --- The package -----------------------------------------------------------

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1; then
    cat "$scratch/cpack.log"
    echo "FAIL: cpack could not make the package"
    exit 1
fi
shopt -s nullglob
debs=("$scratch/out"/*.deb)
if [ "${#debs[@]}" -ne 1 ]; then
    echo "FAIL: expected one .deb, cpack made ${#debs[@]}"
    exit 1
fi
deb=${debs[0]}
arch="$(dpkg --print-architecture)"
[ "$(basename "$deb")" = "tarvelo_${version}_${arch}.deb" ] ||
    fail "package file is $(basename "$deb"), not tarvelo_${version}_${arch}.deb"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tarvelo ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(field Maintainer)" = Brelvok ] || fail "Maintainer is '$(field Maintainer)'"
[ -n "$(field Section)" ] || fail "no Section"
[ "$(field Description | wc -l)" -ge 3 ] || fail "Description has no extended text"

# Each dependency as "name" or "name (op version)", one a line.
dependencies="$(field Depends | tr ',' '\n' | sed 's/^ *//; s/ *$//' | grep -v '^$')"
dependency_names="$(printf '%s\n' "$dependencies" | sed 's/ .*//')"
for package in libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 qt6-qpa-plugins \
    fonts-noto-color-emoji ca-certificates qt6-translations-l10n; do
    printf '%s\n' "$dependency_names" | grep -qx "$package" || fail "Depends lacks $package"
done

# Every dependency names a real package in a version that exists: this
# machine runs the program, so each must be installed here and satisfied.
while IFS= read -r dependency; do
    name=${dependency%% *}
    installed="$(dpkg-query -W -f='${Status} ${Version}' "$name" 2>/dev/null)"
    case $installed in
        "install ok installed "*) ;;
        *) fail "dependency $name is not an installed package"; continue ;;
    esac
    if [[ $dependency =~ \((..?)\ *([^\)]+)\) ]]; then
        relation=${BASH_REMATCH[1]}
        wanted=${BASH_REMATCH[2]}
        case $relation in
            ">=") op=ge ;; "<=") op=le ;; "=") op=eq ;; ">>") op=gt ;; "<<") op=lt ;;
            *) fail "dependency '$dependency' has an unknown relation"; continue ;;
        esac
        dpkg --compare-versions "${installed##* }" "$op" "$wanted" ||
            fail "dependency '$dependency' is not met by version ${installed##* }"
    fi
done <<<"$dependencies"

# --- The unpacked tree ---------------------------------------------------------

root="$scratch/root"
dpkg-deb -x "$deb" "$root" || { echo "FAIL: dpkg-deb -x"; exit 1; }
bin="$root/opt/tarvelo/bin"

dpkg-deb -c "$deb" | awk '$2 != "root/root" { print }' | grep -q . &&
    fail "entries not owned by root: $(dpkg-deb -c "$deb" | awk '$2 != "root/root"')"

for program in tarvelo tarvelo-dxf; do
    [ -f "$bin/$program" ] && [ -x "$bin/$program" ] || fail "/opt/tarvelo/bin/$program is no executable file"
    file -b "$bin/$program" | grep -q '^ELF' || fail "/opt/tarvelo/bin/$program is no ELF program"
    [ -L "$root/usr/bin/$program" ] || fail "/usr/bin/$program is no link"
    [ "$(readlink "$root/usr/bin/$program")" = "/opt/tarvelo/bin/$program" ] ||
        fail "/usr/bin/$program points to '$(readlink "$root/usr/bin/$program")'"
done
# The shared store's libraries, when the program links them, come with it.
needed="$(objdump -p "$bin/tarvelo" 2>/dev/null | awk '$1 == "NEEDED" { print $2 }')"
for pair in libpq.so.5=libpq5 libqt6keychain.so.1=libqt6keychain1; do
    if printf '%s\n' "$needed" | grep -qx "${pair%%=*}"; then
        printf '%s\n' "$dependency_names" | grep -qx "${pair#*=}" || fail "Depends lacks ${pair#*=}"
    fi
done
cmp -s "$bin/assets/brelvok.png" "$source/assets/brelvok.png" ||
    fail "/opt/tarvelo/bin/assets/brelvok.png is missing or not the shipped logo"

# Nothing else lands in the system's folders: only the links in /usr/bin,
# the menu entry, the icons and the metainfo in /usr/share.
metainfo_path=/usr/share/metainfo/tr.com.brelvok.tarvelo.metainfo.xml
expected_files="$(printf '%s\n' \
    ./opt/tarvelo/bin/assets/brelvok.png ./opt/tarvelo/bin/tarvelo ./opt/tarvelo/bin/tarvelo-dxf \
    ./usr/bin/tarvelo ./usr/bin/tarvelo-dxf ./usr/share/applications/tarvelo.desktop \
    ./usr/share/icons/hicolor/128x128/apps/tarvelo.png ./usr/share/icons/hicolor/256x256/apps/tarvelo.png \
    ./usr/share/icons/hicolor/48x48/apps/tarvelo.png ".$metainfo_path" | sort)"
actual_files="$(cd "$root" && find . ! -type d | sort)"
[ "$actual_files" = "$expected_files" ] ||
    fail "package files differ from the layout:$(diff <(echo "$expected_files") <(echo "$actual_files") | sed 's/^/  /')"

desktop="$root/usr/share/applications/tarvelo.desktop"
if [ -f "$desktop" ]; then
    if command -v desktop-file-validate >/dev/null 2>&1; then
        desktop-file-validate "$desktop" || fail "tarvelo.desktop is not a valid desktop entry"
    fi
    for line in "Name=Tarvelo" "Exec=tarvelo" "Icon=tarvelo" "Type=Application" \
        "Categories=Office;ProjectManagement;"; do
        grep -qxF "$line" "$desktop" || fail "tarvelo.desktop lacks $line"
    done
    grep -q '^Comment=.' "$desktop" || fail "tarvelo.desktop has no Comment"
fi
for size in 48 128 256; do
    icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/tarvelo.png"
    file -b "$icon" 2>/dev/null | grep -q "^PNG image data, $size x $size," ||
        fail "icon ${size}x${size} is no $size x $size PNG: $(file -b "$icon" 2>&1)"
done

# --- Software centres ------------------------------------------------------------

# The installed tree as a software centre reads it: the metainfo valid, named
# after its id and launching the packaged desktop entry. Offline, so the
# screenshot addresses are not fetched. The validator takes only ASCII
# capitals for capitals and so flags the summary's "Ş": that one hint alone
# is let through; every other hint, warning or error fails.
metainfo="$root$metainfo_path"
if [ -f "$metainfo" ]; then
    appstreamcli validate-tree --no-net --strict --override=summary-first-word-not-capitalized=pedantic \
        "$root" >"$scratch/appstream.log" 2>&1 ||
        fail "appstreamcli validate-tree: $(cat "$scratch/appstream.log")"
    python3 "$here/check_metainfo.py" "$metainfo" "$desktop" "$source/README.md" "$version" ||
        fail "the metainfo does not match the desktop entry, the README's pictures or the version"
fi

# --- The command-line take-off --------------------------------------------------

"$bin/tarvelo-dxf" --help >"$scratch/help.txt" 2>&1 || fail "tarvelo-dxf --help ended with status $?"
head -n 1 "$scratch/help.txt" | grep -q '^Kullanım: tarvelo-dxf' || fail "tarvelo-dxf --help shows no usage line"

printf '0\nSECTION\n2\nENTITIES\n0\nLINE\n8\nDUVAR\n10\n0\n20\n0\n11\n3\n21\n4\n0\nENDSEC\n0\nEOF\n' >"$scratch/wall.dxf"
expected_json='[
  {
    "Layer": "DUVAR",
    "Toplam Uzunluk": 5.0,
    "Kapalı Alan": 0.0,
    "Blok Adedi": 0
  }
]'
output="$("$bin/tarvelo-dxf" "$scratch/wall.dxf")"
status=$?
[ "$status" -eq 0 ] || fail "tarvelo-dxf FILE ended with status $status"
[ "$output" = "$expected_json" ] || fail "tarvelo-dxf FILE printed: $output"
"$bin/tarvelo-dxf" "$scratch/missing.dxf" >/dev/null 2>&1
status=$?
[ "$status" -eq 1 ] || fail "tarvelo-dxf on a missing file ended with status $status, not 1"
"$bin/tarvelo-dxf" >/dev/null 2>&1
status=$?
[ "$status" -eq 2 ] || fail "tarvelo-dxf without a file ended with status $status, not 2"

# --- First start of the installed program ---------------------------------------

# How well the logo matches the top-left corner of a window picture: the RMSE
# (0 = equal) of the best place for the logo as the sidebar shows it, scaled
# into 190 x 78 on a dark background.
convert "$bin/assets/brelvok.png" -resize 190x78 -background '#020617' -alpha remove "$scratch/logo.png"
logo_distance() {
    convert "$1" -crop 260x140+0+0 +repage "$scratch/corner.png" &&
        compare -dissimilarity-threshold 1 -metric RMSE -subimage-search \
            "$scratch/corner.png" "$scratch/logo.png" null: 2>&1 |
        sed -n 's/.*(\([0-9.e+-]*\)).*/\1/p' | head -n 1
}
logo_shown() {
    local distance
    distance="$(logo_distance "$1")"
    [ -n "$distance" ] && awk -v d="$distance" 'BEGIN { exit !(d < 0.15) }'
}

start_under_xvfb() {
    xvfb-run -a -s "-screen 0 1500x900x24" "$here/first_start.sh" "$@"
}

# Started through a link, as /usr/bin/tarvelo is: the program finds its
# assets beside the real file.
mkdir -p "$scratch/links"
ln -s "$bin/tarvelo" "$scratch/links/tarvelo"
data_root="$scratch/appdata"
start_under_xvfb "$scratch/links/tarvelo" "$data_root" "$scratch/installed.png"
status=$?
[ "$status" -eq 0 ] || fail "the installed program ended with status $status after its window was closed"
if [ -f "$scratch/installed.png" ]; then
    logo_shown "$scratch/installed.png" ||
        fail "the window shows no logo (distance $(logo_distance "$scratch/installed.png"))"
else
    fail "no picture of the installed program's window"
fi
[ -d "$data_root/Brelvok/Tarvelo" ] || fail "the first start made no data folder Brelvok/Tarvelo under APPDATA"
[ -e "$data_root/Brelvok/Tarvelo/data.json" ] && fail "the first start wrote a data file without any change"

# The same program without its assets folder must show no logo; otherwise
# the logo check above proves nothing.
mkdir -p "$scratch/bare"
cp "$bin/tarvelo" "$scratch/bare/tarvelo"
start_under_xvfb "$scratch/bare/tarvelo" "$scratch/appdata-bare" "$scratch/bare.png"
if [ -f "$scratch/bare.png" ]; then
    logo_shown "$scratch/bare.png" && fail "the logo check finds a logo in a window without one"
else
    fail "no picture of the window without assets"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "package $(basename "$deb") checked"
