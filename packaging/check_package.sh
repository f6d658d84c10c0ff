#!/usr/bin/env bash
# Makes the Debian package twice (make_deb.sh), in two folders at once, and
# checks it the way a distribution's reviewers do; fails unless all of these
# pass:
#   - the two builds give byte-identical packages (narabio and narabio-dbgsym);
#   - lintian --pedantic reports no error and no warning;
#   - desktop-file-validate accepts the packaged desktop entry;
#   - appstreamcli validates the packaged AppStream metadata (--pedantic
#     --no-net), and composes from the package a catalog entry with the
#     program's icon, as a software centre gets it;
#   - the package holds the program, the icon in every size and as SVG, the
#     compressed manual pages and the package documents;
#   - the metadata's newest release and the manual pages carry the version of
#     the changelog's first entry;
#   - the package installs with apt-get and purges without a trace (as root,
#     or through sudo; left out with a note where neither is possible or
#     narabio is already installed).
#
#   check_package.sh [BUILD_DIR [JOBS]]
#
# BUILD_DIR defaults to build-deb/ in the checkout; the packages are made in
# BUILD_DIR/a and BUILD_DIR/b/second (folders of different lengths). JOBS (default:
# the number of cores) is shared by the two builds.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${1:-$here/../build-deb}
jobs=${2:-$(nproc)}
id=io.github.narabio.Narabio

fail() {
    echo "package check: FAIL: $*" >&2
    exit 1
}
# section TITLE: a heading with the seconds since the check began.
section() { echo "== $* ($SECONDS s)"; }

version=$(dpkg-parsechangelog -l "$here/../debian/changelog" -S Version)
upstream=${version%-*}
arch=$(dpkg --print-architecture)

rm -rf "$build"
mkdir -p "$build"
first=$build/a
second=$build/b/second
half=$(((jobs + 1) / 2))
section "package builds in $first and $second ($half jobs each)"
DEB_BUILD_OPTIONS=nocheck "$here/make_deb.sh" "$first" "$half" >"$build/a.log" 2>&1 &
first_pid=$!
DEB_BUILD_OPTIONS=nocheck "$here/make_deb.sh" "$second" "$half" >"$build/b.log" 2>&1 &
second_pid=$!
wait "$first_pid" || { tail -n 40 "$build/a.log"; fail "the package build in $first failed (a.log)"; }
wait "$second_pid" || { tail -n 40 "$build/b.log"; fail "the package build in $second failed (b.log)"; }
echo "both builds: done ($SECONDS s)"

deb=$first/narabio_${version}_${arch}.deb
changes=$first/narabio_${version}_${arch}.changes
[[ -f "$deb" && -f "$changes" ]] || fail "the build made no $(basename "$deb") and .changes"
section "package check: $deb"

section "reproducibility"
for name in "narabio_${version}_${arch}.deb" "narabio-dbgsym_${version}_${arch}.deb"; do
    [[ -f "$first/$name" && -f "$second/$name" ]] || fail "$name is missing from a build"
    if ! cmp -s "$first/$name" "$second/$name"; then
        # The files that differ, by their checksums.
        diff <(dpkg-deb --fsys-tarfile "$first/$name" | tar -xO --wildcards './*' | md5sum) \
            <(dpkg-deb --fsys-tarfile "$second/$name" | tar -xO --wildcards './*' | md5sum) || true
        diff <(dpkg-deb -I "$first/$name" md5sums) <(dpkg-deb -I "$second/$name" md5sums) || true
        fail "$name differs between the builds in $first and $second"
    fi
done
echo "reproducibility: both packages are byte-identical"

section "lintian"
# Tags of every level are shown, overridden ones (O:) with the reason given
# in debian/; errors and warnings that are not overridden fail. Lintian's exit
# status counts the overridden ones too, so only its own failure (1) is read.
lintian_rc=0
lintian_out=$(lintian --display-info --pedantic --show-overrides "$changes" 2>&1) || lintian_rc=$?
lintian_out=$(grep -vxF 'running with root privileges is not recommended!' <<<"$lintian_out" || true)
[[ -z "$lintian_out" ]] || echo "$lintian_out"
((lintian_rc != 1)) || fail "lintian could not check the package"
if grep -q '^[EW]: ' <<<"$lintian_out"; then
    fail "lintian reports errors or warnings"
fi
echo "lintian: no error, no warning"

root=$(mktemp -d "${TMPDIR:-/tmp}/narabio-package.XXXXXX")
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root/tree"
tree=$root/tree

section "desktop-file-validate"
desktop="$tree/usr/share/applications/$id.desktop"
[[ -f "$desktop" ]] || fail "the package has no usr/share/applications/$id.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the desktop entry"
# Menus show the Latin name, as software centres show the metadata's.
for line in 'Type=Application' 'Name=Narabio' 'Name[ja]=ナラビオ' 'Exec=narabio' "Icon=$id" \
    'Categories=Education;Math;Qt;' 'StartupNotify=true' 'X-GNOME-SingleWindow=true'; do
    grep -qxF "$line" "$desktop" || fail "the desktop entry lacks the line $line"
done
grep -qF '<name>Narabio</name>' "$tree/usr/share/metainfo/$id.metainfo.xml" ||
    fail "the metadata's name is not the desktop entry's Narabio"
echo "desktop-file-validate: passed"

section "appstreamcli"
metainfo="$tree/usr/share/metainfo/$id.metainfo.xml"
[[ -f "$metainfo" ]] || fail "the package has no usr/share/metainfo/$id.metainfo.xml"
appstreamcli validate --pedantic --no-net "$metainfo" ||
    fail "appstreamcli validate rejects the metadata"
appstreamcli validate-tree --no-net "$tree" || fail "appstreamcli validate-tree rejects the package"
appstreamcli compose --no-net --origin=narabio --result-root="$root/catalog" "$tree" ||
    fail "appstreamcli compose fails on the package"
catalog=$(gzip -dc "$root/catalog/usr/share/swcatalog/xml/narabio.xml.gz") ||
    fail "appstreamcli compose wrote no catalog"
grep -qF "<id>$id</id>" <<<"$catalog" || fail "the composed catalog lacks $id"
grep -qF '<icon type="cached"' <<<"$catalog" || fail "the composed catalog entry has no icon"

section "contents"
[[ -x "$tree/usr/bin/narabio" ]] || fail "usr/bin/narabio is missing or not executable"
# be32 OFFSET FILE: the big-endian 32-bit number at OFFSET.
be32() {
    local b
    read -r -a b < <(od -An -tu1 -j "$1" -N 4 "$2")
    echo $(((b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3]))
}
for size in 16 32 48 64 128 256; do
    png="$tree/usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
    [[ -f "$png" ]] || fail "the ${size}x${size} icon is missing"
    [[ "$(od -An -tx1 -N 8 "$png" | tr -d ' \n')" == 89504e470d0a1a0a ]] ||
        fail "the ${size}x${size} icon is not a PNG file"
    [[ "$(be32 16 "$png")x$(be32 20 "$png")" == "${size}x${size}" ]] ||
        fail "the ${size}x${size} icon is $(be32 16 "$png")x$(be32 20 "$png")"
done
svg="$tree/usr/share/icons/hicolor/scalable/apps/$id.svg"
[[ -f "$svg" ]] || fail "the scalable icon is missing"
grep -q 'viewBox="0 0 256 256"' "$svg" || fail "the scalable icon has no 256 x 256 view box"
! grep -q '<text' "$svg" || fail "the scalable icon needs a font (it holds text)"
for page in man/man1/narabio.1.gz man/ja/man1/narabio.1.gz doc/narabio/changelog.Debian.gz; do
    gzip -t "$tree/usr/share/$page" 2>/dev/null || fail "usr/share/$page is missing or no gzip data"
done
head -n 1 "$tree/usr/share/doc/narabio/copyright" | grep -q '^Format: .*copyright-format/1\.0/' ||
    fail "usr/share/doc/narabio/copyright is missing or not in the machine-readable format"
gzip -dc "$tree/usr/share/man/ja/man1/narabio.1.gz" | grep -q '^\.SH 名前' ||
    fail "the Japanese manual page has no section 名前"
echo "contents: program, 6 icon sizes and SVG, manual pages, changelog and copyright"

section "versions"
[[ "$(dpkg-deb -f "$deb" Version)" == "$version" ]] || fail "the package is not version $version"
release_version=$(grep -o -m 1 '<release version="[^"]*"' "$metainfo" | cut -d'"' -f2)
[[ "$release_version" == "$upstream" ]] ||
    fail "the metadata's newest release is $release_version, the changelog's $upstream"
for page in man/man1/narabio.1.gz man/ja/man1/narabio.1.gz; do
    gzip -dc "$tree/usr/share/$page" | grep -q "^\.TH NARABIO 1 [0-9-]* \"narabio $upstream\"" ||
        fail "usr/share/$page is not the manual page of version $upstream"
done
echo "versions: package $version; metadata and manual pages $upstream"

section "install and purge"
sudo=()
((EUID == 0)) || sudo=(sudo -n)
installed=$(dpkg-query -W -f='${db:Status-Status}' narabio 2>/dev/null || true)
if [[ "$installed" == installed ]]; then
    echo "install and purge: left out, narabio is installed on this machine"
elif ((EUID != 0)) && ! sudo -n true 2>/dev/null; then
    echo "install and purge: left out, neither root nor sudo without a password"
else
    apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=300)
    "${apt[@]}" install --no-install-recommends "$deb" >"$build/install.log" 2>&1 ||
        { tail -n 20 "$build/install.log"; fail "apt-get cannot install the package"; }
    [[ -x /usr/bin/narabio ]] || fail "the installed package has no /usr/bin/narabio"
    mapfile -t files < <(dpkg-query -L narabio)
    "${apt[@]}" purge narabio >>"$build/install.log" 2>&1 ||
        { tail -n 20 "$build/install.log"; fail "apt-get cannot purge the package"; }
    [[ -z "$(dpkg-query -W -f='${db:Status-Status}' narabio 2>/dev/null || true)" ]] ||
        [[ "$(dpkg-query -W -f='${db:Status-Status}' narabio 2>/dev/null)" == not-installed ]] ||
        fail "dpkg still knows narabio after the purge"
    for f in "${files[@]}"; do
        [[ -d "$f" || ! -e "$f" ]] || fail "$f is left after the purge"
    done
    [[ ! -e /usr/share/doc/narabio ]] || fail "/usr/share/doc/narabio is left after the purge"
    echo "install and purge: ${#files[@]} paths installed, none left"
fi

echo "package check: passed"
