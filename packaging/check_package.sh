#!/usr/bin/env bash
# Makes the Debian package (make_deb.sh) and checks it the way a distribution's
# reviewers do; fails unless all of these pass:
#   - lintian reports no error and no warning;
#   - desktop-file-validate accepts the packaged desktop entry;
#   - appstreamcli validates the packaged AppStream metadata (--no-net), and
#     composes from the package a catalog entry with the program's icon, as a
#     software centre gets it;
#   - the package's version is the one of the changelog's first entry, of the
#     newest release in the metadata and of the manual pages;
#   - the install check (check_install.sh) passes on the same build.
#
#   check_package.sh [BUILD_DIR [JOBS]]   (defaults as for make_deb.sh)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${1:-$here/../build-deb}
jobs=${2:-$(nproc)}
id=io.github.narabio.Narabio

fail() {
    echo "package check: FAIL: $*" >&2
    exit 1
}

"$here/make_deb.sh" "$build" "$jobs"

debs=("$build"/narabio_*.deb)
if ((${#debs[@]} != 1)) || [[ ! -f "${debs[0]}" ]]; then
    fail "expected one narabio_*.deb in $build"
fi
deb=${debs[0]}
echo "== package check: $deb"

echo "== lintian"
# Tags of every level are shown; errors and warnings fail.
lintian_rc=0
lintian_out=$(lintian --display-info --pedantic --show-overrides --fail-on error,warning "$deb" 2>&1) ||
    lintian_rc=$?
lintian_out=$(grep -vxF 'running with root privileges is not recommended!' <<<"$lintian_out" || true)
[[ -z "$lintian_out" ]] || echo "$lintian_out"
if ((lintian_rc != 0)) || grep -q '^[EW]: ' <<<"$lintian_out"; then
    fail "lintian reports errors or warnings"
fi
echo "lintian: no error, no warning"

root=$(mktemp -d "${TMPDIR:-/tmp}/narabio-package.XXXXXX")
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root/tree"

echo "== desktop-file-validate"
desktop="$root/tree/usr/share/applications/$id.desktop"
[[ -f "$desktop" ]] || fail "the package has no usr/share/applications/$id.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the desktop entry"
echo "desktop-file-validate: passed"

echo "== appstreamcli"
metainfo="$root/tree/usr/share/metainfo/$id.metainfo.xml"
[[ -f "$metainfo" ]] || fail "the package has no usr/share/metainfo/$id.metainfo.xml"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate rejects the metadata"
appstreamcli validate-tree --no-net "$root/tree" || fail "appstreamcli validate-tree rejects the package"
appstreamcli compose --no-net --origin=narabio --result-root="$root/catalog" "$root/tree" ||
    fail "appstreamcli compose fails on the package"
catalog=$(gzip -dc "$root/catalog/usr/share/swcatalog/xml/narabio.xml.gz") ||
    fail "appstreamcli compose wrote no catalog"
grep -qF "<id>$id</id>" <<<"$catalog" || fail "the composed catalog lacks $id"
grep -qF '<icon type="cached"' <<<"$catalog" || fail "the composed catalog entry has no icon"

echo "== versions"
version=$(dpkg-deb -f "$deb" Version)
changelog_version=$(dpkg-parsechangelog -l "$here/changelog" -S Version)
[[ "$changelog_version" == "$version" ]] ||
    fail "the changelog's first entry is $changelog_version, the package $version"
release_version=$(grep -o -m 1 '<release version="[^"]*"' "$metainfo" | cut -d'"' -f2)
[[ "$release_version" == "$version" ]] ||
    fail "the metadata's newest release is $release_version, the package $version"
for page in "$here/narabio.1" "$here/narabio.ja.1"; do
    grep -q "^\.TH NARABIO 1 [0-9-]* \"narabio $version\"" "$page" ||
        fail "$(basename "$page") is not the manual page of version $version"
done
echo "versions: package, changelog, metadata and manual pages are $version"

echo "== install check"
bash "$here/check_install.sh" "$build"

echo "package check: passed"
