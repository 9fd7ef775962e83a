#!/usr/bin/env bash
# Renders every view the snapshot command knows into OUTDIR, as NAME-THEME-SCALE.png, in the given
# themes and UI scales (default: dark and light, 1 and 1.5). Stops at the first view that fails.
# usage: render-every-view.sh SNAPSHOT_BINARY OUTDIR [THEMES] [SCALES]
set -euo pipefail
binary="$1" outdir="$2"
themes="${3:-dark light}" scales="${4:-1 1.5}"
mkdir -p "$outdir"

"$binary" --list | cut -f1 | while read -r view; do
    for theme in $themes; do
        for scale in $scales; do
            "$binary" --view "$view" --scale "$scale" --theme "$theme" --out "$outdir/$view-$theme-$scale.png" >/dev/null
        done
    done
done
echo "rendered into $outdir"
