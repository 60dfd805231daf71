#!/bin/sh
# Installs what building, running and testing Tarvelo needs on Debian or
# Ubuntu; packages already there are left alone.
set -eu

packages="build-essential cmake ninja-build pkg-config qt6-base-dev qt6-base-dev-tools
libgl-dev libglib2.0-0 libxkbcommon-x11-0 libxcb-cursor0 xvfb xauth
fonts-noto-color-emoji fonts-dejavu-core ca-certificates openssl
clang libclang-rt-dev llvm libbenchmark-dev python3 dpkg-dev file
qt6-qpa-plugins xdotool imagemagick desktop-file-utils"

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
