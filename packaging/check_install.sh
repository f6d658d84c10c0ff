#!/usr/bin/env bash
# Installs the build into a scratch root and checks what a package would ship:
# the program, its desktop entry, AppStream metadata and manual pages, the
# package documents, and the icon in every hicolor size.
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

id=io.github.narabio.Narabio

[[ -x "$root/usr/bin/narabio" ]] || fail "usr/bin/narabio is missing or not executable"

desktop="$root/usr/share/applications/$id.desktop"
[[ -f "$desktop" ]] || fail "the desktop entry is missing"
for line in 'Type=Application' 'Name=ナラビオ' 'Name[ja]=ナラビオ' 'Exec=narabio' "Icon=$id" \
    'Categories=Education;Math;'; do
    grep -qxF "$line" "$desktop" || fail "the desktop entry lacks the line $line"
done
grep -q '^Comment=.' "$desktop" || fail "the desktop entry has no Comment"
grep -q '^Comment\[ja\]=.' "$desktop" || fail "the desktop entry has no Comment[ja]"
if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the desktop entry"
fi

metainfo="$root/usr/share/metainfo/$id.metainfo.xml"
[[ -f "$metainfo" ]] || fail "the AppStream metadata is missing"
grep -qF "<id>$id</id>" "$metainfo" || fail "the AppStream metadata does not carry the id $id"
grep -qF "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "the AppStream metadata does not launch $id.desktop"

# is_gzip FILE: true when FILE is gzip data.
is_gzip() {
    [[ "$(od -An -tx1 -N 2 "$1" | tr -d ' \n')" == 1f8b ]]
}
for page in man/man1/narabio.1.gz man/ja/man1/narabio.1.gz doc/narabio/changelog.gz; do
    [[ -f "$root/usr/share/$page" ]] || fail "usr/share/$page is missing"
    is_gzip "$root/usr/share/$page" || fail "usr/share/$page is not gzip data"
done
# unpacked_has GZIP_FILE PATTERN: true when a line of the unpacked file matches.
unpacked_has() {
    local text
    text=$(gzip -dc "$1")
    grep -q "$2" <<<"$text"
}
unpacked_has "$root/usr/share/man/man1/narabio.1.gz" '^\.TH NARABIO 1 ' ||
    fail "the manual page is not narabio(1)"
unpacked_has "$root/usr/share/man/ja/man1/narabio.1.gz" '^\.SH 名前' ||
    fail "the Japanese manual page has no section 名前"
unpacked_has "$root/usr/share/doc/narabio/changelog.gz" '^narabio (' ||
    fail "the changelog has no entry of narabio"
copyright="$root/usr/share/doc/narabio/copyright"
[[ -f "$copyright" ]] || fail "usr/share/doc/narabio/copyright is missing"
head -n 1 "$copyright" | grep -q '^Format: .*copyright-format/1\.0/' ||
    fail "the copyright file is not in the machine-readable format"

# be32 OFFSET FILE: the big-endian 32-bit number at OFFSET.
be32() {
    local b
    read -r -a b < <(od -An -tu1 -j "$1" -N 4 "$2")
    echo $(((b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3]))
}

for size in 16 32 48 64 128 256; do
    png="$root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
    [[ -f "$png" ]] || fail "the ${size}x${size} icon is missing"
    [[ "$(od -An -tx1 -N 8 "$png" | tr -d ' \n')" == 89504e470d0a1a0a ]] ||
        fail "the ${size}x${size} icon is not a PNG file"
    w=$(be32 16 "$png")
    h=$(be32 20 "$png")
    [[ "$w" == "$size" && "$h" == "$size" ]] ||
        fail "the ${size}x${size} icon is ${w}x${h}"
done

echo "install check: binary, desktop entry, AppStream metadata, manual pages, package documents" \
    "and 6 icon sizes are in place"
