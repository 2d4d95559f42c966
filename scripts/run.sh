#!/usr/bin/env bash
# Builds the installer and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/packages.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
cmake --build build -j"$(nproc)"
exec build/Installer.app/Contents/MacOS/Installer "$@"
