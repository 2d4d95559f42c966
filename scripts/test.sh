#!/usr/bin/env bash
# Builds everything and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/packages.sh
# The tests are switched on whatever the cache says: run.sh (or a configure by hand) leaves them off.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON
cmake --build build -j"$(nproc)"
cd build
# A run that finds no test has tested nothing: that is a failure.
ctest --output-on-failure --no-tests=error -j"$(nproc)" --timeout 600
