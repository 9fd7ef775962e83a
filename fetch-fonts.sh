#!/usr/bin/env bash
# Fills the font folder that the build embeds into the editor (default: ${XDG_CACHE_HOME:-~/.cache}/vandrelith-fonts,
# or the folder given as the first argument) with its 13 files, under the names the editor loads them by:
# Inter, JetBrains Mono and Cousine from Debian's packages, Bricolage Grotesque SemiBold from the npm
# package @fontsource/bricolage-grotesque (its latin 600 web font, turned into TrueType). Installs the
# Debian packages it needs when they are missing. Safe to run again: files already in place stay untouched.
set -euo pipefail

font_dir="${1:-${XDG_CACHE_HOME:-$HOME/.cache}/vandrelith-fonts}"
bricolage_package="@fontsource/bricolage-grotesque@5.3.0"

packages=(fonts-inter fonts-jetbrains-mono fonts-croscore woff2)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
command -v npm >/dev/null || missing+=(npm)

# Says which step failed, after the tool's own error, and stops.
fail() {
    echo "fetch-fonts.sh: $*" >&2
    exit 1
}

if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq || fail "updating the package lists (apt-get update) failed: see apt's error above."
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" \
        || fail "installing the font packages (${missing[*]}) failed: see apt's error above."
fi

mkdir -p "$font_dir" || fail "creating the font folder $font_dir failed: see the error above."

# Copies only what differs, so a second run leaves the files (and the build that embeds them) alone.
place() {
    local source="$1" name="$2"
    [ -f "$source" ] || fail "$source is missing (package not installed?)"
    cmp -s "$source" "$font_dir/$name" || install -m 644 "$source" "$font_dir/$name" \
        || fail "copying $source into $font_dir failed: see the error above."
}

inter=/usr/share/fonts/opentype/inter
mono=/usr/share/fonts/truetype/jetbrains-mono
croscore=/usr/share/fonts/truetype/croscore

place "$inter/Inter-Regular.otf" Inter-Regular.otf
place "$inter/Inter-Medium.otf" Inter_18pt-Medium.ttf # the OpenType file serves the resource name the editor uses
place "$inter/Inter-SemiBold.otf" Inter-SemiBold.otf
place "$inter/Inter-Bold.otf" Inter-Bold.otf
place "$inter/Inter-ExtraBold.otf" Inter-ExtraBold.otf
for weight in Regular Medium SemiBold Bold ExtraBold; do
    place "$mono/JetBrainsMono-$weight.ttf" "JetBrainsMono-$weight.ttf"
done
place "$croscore/Cousine-Regular.ttf" Cousine-Regular.ttf
place "$croscore/Cousine-Bold.ttf" Cousine-Bold.ttf

bricolage="$font_dir/BricolageGrotesque-SemiBold.ttf"
if [ ! -s "$bricolage" ]; then
    work="$(mktemp -d)"
    trap 'rm -rf "$work"' EXIT
    # The package tarball stays in the cache, so a later run needs no network; a machine without
    # access to the npm registry takes one put there by hand.
    mkdir -p "$font_dir/npm"
    tarball="$(ls "$font_dir"/npm/fontsource-bricolage-grotesque-*.tgz 2>/dev/null | head -n 1 || true)"
    if [ -z "$tarball" ]; then
        echo "fetch-fonts.sh: downloading $bricolage_package from the npm registry"
        if ! npm_error="$(cd "$font_dir/npm" && npm pack --loglevel=error "$bricolage_package" 2>&1 >/dev/null)"; then
            echo "$npm_error" >&2
            fail "the font download failed: npm could not fetch $bricolage_package (npm's error above).
Without access to the npm registry, fetch the package's tarball on another machine
    npm pack $bricolage_package
and put the file it writes (fontsource-bricolage-grotesque-${bricolage_package##*@}.tgz) into
    $font_dir/npm/
then run this again: it takes the tarball from there."
        fi
        tarball="$(ls "$font_dir"/npm/fontsource-bricolage-grotesque-*.tgz 2>/dev/null | head -n 1 || true)"
        [ -n "$tarball" ] || fail "npm pack $bricolage_package wrote no tarball into $font_dir/npm."
    fi
    tar -xzf "$tarball" -C "$work" package/files/bricolage-grotesque-latin-600-normal.woff2 \
        || fail "$tarball is not a usable $bricolage_package tarball (tar's error above): remove it and run this again."
    woff2_decompress "$work/package/files/bricolage-grotesque-latin-600-normal.woff2" >/dev/null \
        || fail "turning the Bricolage Grotesque web font into TrueType (woff2_decompress) failed: see its error above."
    install -m 644 "$work/package/files/bricolage-grotesque-latin-600-normal.ttf" "$bricolage" \
        || fail "copying Bricolage Grotesque into $font_dir failed: see the error above."
fi

echo "Fonts ready in $font_dir"
