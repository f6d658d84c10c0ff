#!/usr/bin/env bash
# Makes the Debian package the way a distribution builds one: a Release build
# from scratch with Debian's compiler and linker flags (dpkg-buildflags, all
# hardening features on), without the tests and the benchmark, then cpack.
#
#   make_deb.sh [BUILD_DIR [JOBS]]
#
# BUILD_DIR defaults to build-deb/ in the checkout, JOBS to the number of
# cores. The package is BUILD_DIR/narabio_<version>_<arch>.deb.
set -euo pipefail

src=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$src/build-deb}
jobs=${2:-$(nproc)}

# dpkg-buildflags maps the current directory out of the debugging paths.
cd "$src"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)

rm -rf "$build"
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DNARABIO_BUILD_TESTS=OFF -DNARABIO_BUILD_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags"
cmake --build "$build" --parallel "$jobs"
(cd "$build" && cpack -G DEB)
