#!/usr/bin/env bash
# Counts headless Ardour 7.3 sessions (export-session.lua: track, roll, export, save, close) that end
# abnormally with a VST2 plug-in in them, a few at a time, each optionally under gdb (slower process
# cycles, and the backtrace of an abort). The minimal plug-in beside this script is built when PLUGIN
# is "minimal".
#   export-fault-sessions.sh PLUGIN SESSIONS [PARALLEL] [gdb]
# PLUGIN: a plug-in .so, or "minimal" (then LATENCY and ACTIVATION_MS reach it from the environment).
# ARDOUR_FPU_FLAGS=127 keeps Ardour off its AVX-512 routines.
# Everything goes into a new temporary folder, or into ARDOUR_RUNS_DIR when set: <n>/log for each
# session (its session folder and exports go when it ends), and one line per abnormal end.
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
PLUGIN=$1; SESSIONS=${2:-8}; PARALLEL=${3:-4}; GDB=${4:-}
LUA=$HERE/export-session.lua
command -v ardour7-lua >/dev/null || { echo "needs the Debian package ardour"; exit 2; }
OUT=${ARDOUR_RUNS_DIR:-$(mktemp -d "${TMPDIR:-/tmp}/ardour-export-faults.XXXXXX")}
mkdir -p "$OUT" && OUT=$(cd "$OUT" && pwd) || exit 2
if [ "$PLUGIN" = minimal ]; then
    g++ -O2 -shared -fPIC -o "$OUT/libVandrelith.so" "$HERE/MinimalLatencyPlugin.cpp" || exit 2
    PLUGIN=$OUT/libVandrelith.so
fi
PLUGIN=$(readlink -f "$PLUGIN")

one() {
    local d=$OUT/$1
    rm -rf "$d"; mkdir -p "$d/lxvst" "$d/xdg/config" "$d/xdg/cache" "$d/home" "$d/e"
    cp "$PLUGIN" "$d/lxvst/"; touch -d "-2 min" "$d/lxvst/$(basename "$PLUGIN")" # the cache must be newer
    export XDG_CONFIG_HOME=$d/xdg/config XDG_CACHE_HOME=$d/xdg/cache LXVST_PATH=$d/lxvst HOME=$d/home DISPLAY=:9999
    LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst-scanner -f "$d/lxvst/$(basename "$PLUGIN")" > "$d/scan.log" 2>&1
    export ARDOUR_DATA_PATH=/usr/share/ardour7 ARDOUR_CONFIG_PATH=/etc/ardour7 ARDOUR_DLL_PATH=/usr/lib/ardour7 \
           VAMP_PATH=/usr/lib/ardour7/vamp LD_LIBRARY_PATH=/usr/lib/ardour7
    local wrap=()
    [ "$GDB" = gdb ] && wrap=(gdb -q -batch -ex 'set pagination off' \
        -ex 'handle SIGPIPE SIG32 SIG33 SIGUSR1 SIGUSR2 nostop noprint' -ex run -ex 'thread apply all bt 30' --args)
    timeout 900 "${wrap[@]}" /usr/lib/ardour7/luasession "$LUA" "$d/s" "$d/e" 1 > "$d/log" 2>&1
    local rc=$?
    if grep -qE 'received signal SIG(ABRT|SEGV|BUS)' "$d/log" || { [ "$GDB" != gdb ] && [ "$rc" -ne 0 ]; } || ! grep -q '^closed' "$d/log"; then
        echo "session $1: ended abnormally: $(grep -aE 'free\(\)|corrupt|invalid|signal' "$d/log" | head -1)"
    fi
    # The session and its exports are tens of megabytes; the logs tell what happened.
    rm -rf "$d/s" "$d/e" "$d/lxvst" "$d/xdg" "$d/home"
}
export -f one; export OUT PLUGIN LUA GDB
seq 1 "$SESSIONS" | xargs -P "$PARALLEL" -I{} bash -c 'one {}' | tee "$OUT/abnormal.txt"
echo "sessions ended abnormally: $(wc -l < "$OUT/abnormal.txt") of $SESSIONS (logs in $OUT)"
