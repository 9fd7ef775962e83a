#!/usr/bin/env bash
# Headless Ardour 7.3 sessions (Debian package `ardour`) in which the host unloads the plug-in between two
# exports (unload-session.lua), beside busy loops: BUSY_LOOPS shell loops that each keep a core busy for as
# long as the sessions run (by default one per core; 0 for none). A session ended normally when it printed
# "closed" and exited 0; the plug-in stayed in the process when it printed "unloaded no". Exits non-zero
# when a session ended abnormally or kept the plug-in.
# Everything goes into a new temporary folder, or into ARDOUR_RUNS_DIR when set: a log per round (each
# round's session folder and exports go when it ends).
#   tools/ardour/unload-sessions.sh PLUGIN_SO [ROUNDS] [BUSY_LOOPS]     (default 10 rounds, one busy loop per core)
set -u
so=$(readlink -f "$1"); rounds=${2:-10}; busyLoops=${3:-$(nproc)}
here=$(cd "$(dirname "$0")" && pwd)
command -v ardour7-lua >/dev/null || { echo "needs the Debian package ardour"; exit 2; }
out=${ARDOUR_RUNS_DIR:-$(mktemp -d "${TMPDIR:-/tmp}/ardour-unload-sessions.XXXXXX")}
mkdir -p "$out" && out=$(cd "$out" && pwd) || exit 2
rm -rf "$out/lxvst" "$out/xdg" "$out/home"; mkdir -p "$out/lxvst" "$out/xdg/config" "$out/xdg/cache" "$out/home"
library=$(basename "$so")
cp "$so" "$out/lxvst/"; touch -d "-2 min" "$out/lxvst/$library" # Ardour takes its cache only when newer than the library
export XDG_CONFIG_HOME=$out/xdg/config XDG_CACHE_HOME=$out/xdg/cache LXVST_PATH=$out/lxvst HOME=$out/home DISPLAY=:9999
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst-scanner -f "$out/lxvst/$library" > "$out/scan.log" 2>&1 \
    || { echo "Ardour's scanner refused the plug-in (see $out/scan.log)"; exit 1; }

busy=""; for _ in $(seq 1 "$busyLoops"); do bash -c 'while :; do :; done' & busy="$busy $!"; done
trap 'kill $busy 2>/dev/null; rm -rf "$out/s" "$out/lxvst" "$out/xdg" "$out/home"' EXIT

abnormal=0; stayed=0
for round in $(seq 1 "$rounds"); do
    log=$out/round$round.log; exports=$out/round$round-exports; rm -rf "$out/s"; mkdir -p "$exports"
    timeout 900 ardour7-lua "$here/unload-session.lua" "$out/s" "$exports" "$library" > "$log" 2>&1; rc=$?
    if [ "$rc" -ne 0 ] || ! grep -q '^closed' "$log"; then
        abnormal=$((abnormal + 1))
        # The exports written place the end: Ardour's own prints come before an abort, the script's may be lost.
        echo "round $round: ended abnormally (exit $rc): $(grep -aE 'free\(\)|corrupt|invalid pointer|signal|[Aa]ssert' "$log" | head -1);" \
             "exports written: $(ls "$exports" | tr '\n' ' ')"
    fi
    rm -rf "$exports"
    grep -q '^unloaded no' "$log" && { stayed=$((stayed + 1)); echo "round $round: the plug-in stayed loaded after its removal"; }
done
echo "of $rounds sessions: $abnormal ended abnormally, in $stayed the plug-in stayed loaded after its removal (logs in $out)"
[ "$abnormal" -eq 0 ] && [ "$stayed" -eq 0 ]
