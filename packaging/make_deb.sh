#!/usr/bin/env bash
# Makes the Debian package from a copy of the checkout, as a distribution
# builds it: dpkg-buildpackage -us -uc -b on the rules in debian/ (debhelper,
# CMake and Ninja, Debian's compiler and linker flags with every hardening
# feature, SOURCE_DATE_EPOCH from debian/changelog).
#
#   make_deb.sh [OUT_DIR [JOBS]]
#
# OUT_DIR defaults to build-deb/ in the checkout, JOBS to the number of cores.
# The sources are copied to OUT_DIR/narabio-<version>/ (the checkout's files:
# the tracked ones and the new ones that git does not ignore), so the checkout
# stays clean; the packages (narabio and narabio-dbgsym), the .buildinfo and the
# .changes file land in OUT_DIR. DEB_BUILD_OPTIONS is passed on (nocheck: no
# tests in the package build).
set -euo pipefail

src=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${1:-$src/build-deb}
jobs=${2:-$(nproc)}

version=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)
tree=$out/narabio-${version%-*}

rm -rf "$out"
mkdir -p "$tree"
cd "$src"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' f; do
        [[ -e "$f" ]] && printf '%s\0' "$f"
    done
else
    find . -path './build*' -prune -o \( -type f -o -type l \) -printf '%P\0'
fi | xargs -0 cp --parents -P -t "$tree"

cd "$tree"
DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:+$DEB_BUILD_OPTIONS }parallel=$jobs" \
    dpkg-buildpackage -us -uc -b
