#!/usr/bin/env bash
# Installs the build into a scratch root and checks what a package would ship:
# the program, its desktop entry and the icon in every hicolor size.
#
#   check_install.sh BUILD_DIR
set -euo pipefail

build=$1
root=$(mktemp -d "${TMPDIR:-/tmp}/narabio-install.XXXXXX")
trap 'rm -rf "$root"' EXIT

fail() {
    echo "install check: FAIL: $*" >&2
    exit 1
}

cmake --install "$build" --prefix "$root/usr" >/dev/null

[[ -x "$root/usr/bin/narabio" ]] || fail "usr/bin/narabio is missing or not executable"

desktop="$root/usr/share/applications/narabio.desktop"
[[ -f "$desktop" ]] || fail "the desktop entry is missing"
for line in 'Type=Application' 'Name=ナラビオ' 'Name[ja]=ナラビオ' 'Exec=narabio' 'Icon=narabio' \
    'Categories=Education;Math;'; do
    grep -qxF "$line" "$desktop" || fail "the desktop entry lacks the line $line"
done
grep -q '^Comment=.' "$desktop" || fail "the desktop entry has no Comment"
grep -q '^Comment\[ja\]=.' "$desktop" || fail "the desktop entry has no Comment[ja]"
if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the desktop entry"
fi

# be32 OFFSET FILE: the big-endian 32-bit number at OFFSET.
be32() {
    local b
    read -r -a b < <(od -An -tu1 -j "$1" -N 4 "$2")
    echo $(((b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3]))
}

for size in 16 32 48 64 128 256; do
    png="$root/usr/share/icons/hicolor/${size}x${size}/apps/narabio.png"
    [[ -f "$png" ]] || fail "the ${size}x${size} icon is missing"
    [[ "$(od -An -tx1 -N 8 "$png" | tr -d ' \n')" == 89504e470d0a1a0a ]] ||
        fail "the ${size}x${size} icon is not a PNG file"
    w=$(be32 16 "$png")
    h=$(be32 20 "$png")
    [[ "$w" == "$size" && "$h" == "$size" ]] ||
        fail "the ${size}x${size} icon is ${w}x${h}"
done

echo "install check: binary, desktop entry and 6 icon sizes are in place"
