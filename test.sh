#!/usr/bin/env bash
# Builds the tests in build/ and runs them. VANDRELITH_SANITIZE names sanitizer sets, separated by
# spaces (for example "address,undefined thread"); the tests then run again under each set, from a
# build folder of its own.
set -euo pipefail
cd "$(dirname "$0")"

# Editor tests open windows and move the pointer: they get a virtual display of their own.
with_display() {
    if command -v xvfb-run >/dev/null; then
        xvfb-run -a "$@"
    else
        "$@"
    fi
}

# The framework indexes every system font the first time a process makes a typeface (a second of
# each editor test under the thread sanitizer): the tests see the DejaVu fonts alone, the same on any
# machine. The editor's own fonts are embedded.
export JUCE_FONT_PATH=/usr/share/fonts/truetype/dejavu

[ -f build/CMakeCache.txt ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build
(cd build && with_display ctest --output-on-failure -j"$(nproc)")

for sanitizers in ${VANDRELITH_SANITIZE:-}; do
    dir="build-sanitize-${sanitizers//,/-}"
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANDRELITH_SANITIZE="$sanitizers"
    cmake --build "$dir"
    (cd "$dir" && with_display ctest --output-on-failure -j"$(nproc)")
done
