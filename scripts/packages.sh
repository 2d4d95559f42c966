#!/usr/bin/env bash
# Installs the Debian packages the build, the tests or the installer need (as root, or through sudo).
set -euo pipefail
packages=(
    build-essential cmake ninja-build pkg-config musl-tools
    qt6-base-dev liblzma-dev lzma-dev libarchive-dev
    libgtest-dev libgmock-dev
    libarchive-tools xz-utils attr acl util-linux pkexec
    xvfb xauth xdotool imagemagick fonts-dejavu-core openbox x11-utils
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
