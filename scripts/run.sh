#!/usr/bin/env bash
# Builds the installer and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/packages.sh
# Switching the tests off keeps what test.sh built: nothing of the installer is rebuilt, and test.sh
# switches them on again without rebuilding them.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
cmake --build build -j"$(nproc)"
exec build/Installer.app/Contents/MacOS/Installer "$@"
