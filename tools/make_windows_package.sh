#!/bin/sh
# Makes the Windows package: a ZIP with one folder, Tarvelo, laid out as
# Qt's deployment tool lays out a program: the two programs, the Qt
# libraries they link, the plugins they load (platform, style, TLS), Qt's
# Turkish translation, the logo and MinGW's runtime libraries. The images the
# program reads are PNG, which Qt Gui reads itself: no image format plugin.
#   tools/make_windows_package.sh BUILD_TREE QT_DIR ZIP
set -eu
tree="$1"
qt="$2"
zip_file="$(cd "$(dirname "$3")" && pwd)/$(basename "$3")"
# The package is put together beside the ZIP: nothing is left elsewhere
# when the script is stopped.
staging="$zip_file.staging"
rm -rf "$staging"
mkdir -p "$staging"
trap 'rm -rf "$staging"' EXIT
folder="$staging/Tarvelo"
mkdir -p "$folder/platforms" "$folder/styles" "$folder/tls" "$folder/translations" "$folder/assets"

cp "$tree/tarvelo.exe" "$tree/cli/tarvelo-dxf.exe" "$folder/"
for library in Qt6Core Qt6Gui Qt6Widgets Qt6Network; do
    cp "$qt/bin/$library.dll" "$folder/"
done
cp "$qt/plugins/platforms/qwindows.dll" "$folder/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$folder/styles/"
cp "$qt/plugins/tls/qschannelbackend.dll" "$folder/tls/"

translations="$(qtpaths6 --query QT_INSTALL_TRANSLATIONS 2>/dev/null || echo /usr/share/qt6/translations)"
cp "$translations/qtbase_tr.qm" "$folder/translations/"
cp "$(dirname "$0")/../assets/brelvok.png" "$folder/assets/"

compiler=x86_64-w64-mingw32-g++-posix
for runtime in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
    path="$("$compiler" -print-file-name="$runtime")"
    [ -f "$path" ] || path="/usr/x86_64-w64-mingw32/lib/$runtime"
    cp "$path" "$folder/"
done
# Without the debugging symbols that the build tree and MinGW keep.
find "$folder" -name "*.exe" -o -name "*.dll" | while read -r binary; do
    x86_64-w64-mingw32-strip --strip-unneeded "$binary"
done

rm -f "$zip_file"
(cd "$staging" && zip -q -r -X "$zip_file.part" Tarvelo)
mv "$zip_file.part" "$zip_file"
