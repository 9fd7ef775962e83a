#!/usr/bin/env bash
# Builds the tests in build/ and runs them. With VANDRELITH_SANITIZE=address,undefined the unit and
# end-to-end tests run again from build-sanitize/ under those sanitizers.
set -euo pipefail
cd "$(dirname "$0")"

[ -f build/CMakeCache.txt ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build
(cd build && ctest --output-on-failure -j"$(nproc)")

if [ -n "${VANDRELITH_SANITIZE:-}" ]; then
    cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANDRELITH_SANITIZE="$VANDRELITH_SANITIZE"
    cmake --build build-sanitize
    (cd build-sanitize && ctest --output-on-failure -j"$(nproc)")
fi
