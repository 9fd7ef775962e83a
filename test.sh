#!/usr/bin/env bash
# Builds the tests in build/ and runs them. With VANDRELITH_SANITIZE set (address,undefined or thread)
# the tests run again from a separate build folder under those sanitizers.
set -euo pipefail
cd "$(dirname "$0")"

[ -f build/CMakeCache.txt ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build
(cd build && ctest --output-on-failure -j"$(nproc)")

if [ -n "${VANDRELITH_SANITIZE:-}" ]; then
    dir="build-sanitize-${VANDRELITH_SANITIZE//,/-}"
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANDRELITH_SANITIZE="$VANDRELITH_SANITIZE"
    cmake --build "$dir"
    (cd "$dir" && ctest --output-on-failure -j"$(nproc)")
fi
