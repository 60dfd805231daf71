#!/bin/sh
# Installs what Tarvelo needs on Debian or Ubuntu; packages already there are
# left alone.
#   tools/setup.sh run    building and running the program (tools/run.sh)
#   tools/setup.sh test   that, and what the tests need (tools/test.sh)
set -eu

# Building and running: the compiler, CMake, Qt 6 and Qt's Turkish texts, the
# PostgreSQL client library of the shared store and QtKeychain (its
# remembered passwords in the system's keyring), the fonts of the menu and the
# certificates of the update check and of the servers; Xvfb for a machine
# without a screen.
run_packages="build-essential cmake ninja-build pkg-config qt6-base-dev qt6-base-dev-tools libpq-dev
qtkeychain-qt6-dev qt6-qpa-plugins libgl-dev libglib2.0-0 libxkbcommon-x11-0 libxcb-cursor0 xvfb xauth
fonts-noto-color-emoji fonts-dejavu-core ca-certificates qt6-translations-l10n"

# Testing, on top: the test feed's and test server's certificates (openssl),
# the PostgreSQL server the shared store's tests start (postgresql), the sanitizer and
# fuzzing stages (clang, its runtime, llvm), the benchmarks (Google Benchmark,
# GNU time for the start-up script, and simdjson, the data file benchmark's
# yardstick), the package test (dpkg-dev,
# file, desktop-file-utils, appstream, xdotool, imagemagick, python3), the
# checks of written PDF reports (poppler-utils: pdftotext, pdfinfo, pdftoppm),
# the syntax check of the Windows-only sources and the Windows build (the
# MinGW-w64 compiler, Wine to run its programs, Qt's Turkish translation for
# the Windows package, zip and unzip to make and open it), the drawings in
# code pages the DXF tests read (python3-ezdxf, tools/make_code_page_drawings.py).
test_packages="openssl postgresql clang libclang-rt-dev llvm libbenchmark-dev libsimdjson-dev time python3 dpkg-dev
file appstream xdotool imagemagick desktop-file-utils poppler-utils g++-mingw-w64-x86-64-posix
wine64 qt6-translations-l10n zip unzip python3-ezdxf"

case "${1:-}" in
    run) packages="$run_packages" ;;
    test) packages="$run_packages $test_packages" ;;
    *) echo "Kullanım: tools/setup.sh run|test" >&2; exit 2 ;;
esac

missing=""
for package in $packages; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $package"
    fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    sudo=""
else
    sudo="sudo"
fi
echo "Kuruluyor:$missing"
$sudo apt-get update
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends $missing
