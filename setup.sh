#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine: installs what the build and the tests need, builds the plug-in
# and the stand-alone application in build/ (Release), installs the plug-in where Linux VST2 hosts
# look (~/.vst) and the application into ~/.local/bin, and puts the factory presets into the
# plug-in's presets folder. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")"

# fonts-wqy-microhei: a small system font with Japanese kana, CJK ideographs, Hangul and fullwidth
# letters, from which the editor draws names its own fonts lack (the tests draw names in them).
packages=(g++ cmake ninja-build make pkg-config ccache juce-modules-source fst-dev
          libopenblas-serial-dev libconcurrentqueue-dev libexpat1-dev libpng-dev libjpeg62-turbo-dev libfontconfig-dev libgtest-dev libgmock-dev libbenchmark-dev
          libasound2-dev libjack-jackd2-dev libx11-dev libxcomposite-dev libxdamage-dev zlib1g-dev
          valgrind xvfb xauth openbox fonts-dejavu-core fonts-wqy-microhei)

# The instrument evaluation (build/bench/vandrelith_instruments) plays General MIDI instruments
# through fluidsynth; those packages are large, so only VANDRELITH_INSTRUMENTS=1 installs them.
if [ "${VANDRELITH_INSTRUMENTS:-0}" = 1 ]; then
    packages+=(fluidsynth fluid-soundfont-gm)
fi

# Runs one set-up step; when it fails, its tool's own error stands above a line that names the step.
step() {
    local name="$1" status=0
    shift
    "$@" || status=$?
    if [ "$status" -ne 0 ]; then
        echo "setup.sh: $name failed (exit status $status): see the error above." >&2
        exit "$status"
    fi
}

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    step "updating the package lists (apt-get update)" $sudo apt-get update -qq
    step "installing the packages (${missing[*]})" \
        $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The editor's fonts are embedded at build time from a cache outside the source tree.
step "the font step (fetch-fonts.sh)" bash ./fetch-fonts.sh

step "configuring the build (cmake)" cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
step "building (cmake --build build)" cmake --build build
step "installing (cmake --install build)" cmake --install build >/dev/null

echo "Vandrelith installed to: $HOME/.vst/libVandrelith.so"
echo "Vandrelith application installed to: $HOME/.local/bin/Vandrelith"
data_root="${XDG_DATA_HOME:-}"
case "$data_root" in /*) ;; *) data_root="$HOME/.local/share" ;; esac
echo "Factory presets installed to: $data_root/ZORV Audio/presets/Vandrelith/Factory"
