# shellcheck shell=bash
# Shared by the scripts that build a Qt of their own (scripts/windows-qt,
# scripts/web-qt): Debian's qt6-base source package of the host's Qt version,
# a cache folder per build, named after versions and options, and the lock
# that lets one build run at a time per cache.

# The version of the source: that of the host tools, which generate code for it.
narabio_qt_version() {
    dpkg-query -W -f='${Version}' qt6-base-dev-tools
}

# narabio_qt_cache_key NAME OPTION...
# The cache key: NAME, then a hash of the options, with every character that
# does not belong in a file name replaced.
narabio_qt_cache_key() {
    local name=$1
    shift
    local options_hash key
    options_hash=$(printf '%s\n' "$@" | sha256sum | cut -c1-12)
    key="${name}_${options_hash}"
    echo "${key//[^A-Za-z0-9._+-]/_}"
}

# narabio_qt_lock CACHE
# Takes the cache's lock on descriptor 9 and keeps it until the script ends:
# a second run waits for the first and then finds its prefix.
narabio_qt_lock() {
    mkdir -p "$1"
    exec 9>"$1/.lock"
    flock 9
}

# apt-get source needs a deb-src entry for the archive qt6-base comes from.
# Where there is none, the deb entries get their deb-src twin: in deb822
# files (Debian 12's debian.sources) "deb-src" joins the Types line; in the
# one-line format each deb line is followed by the same line as deb-src.
_narabio_add_deb_src() {
    local file changed=0
    for file in /etc/apt/sources.list.d/*.sources; do
        [[ -f "$file" ]] || continue
        if grep -Eq '^Types:.*\bdeb\b' "$file" && ! grep -q '^Types:.*deb-src' "$file"; then
            echo "Adding deb-src to the Types of $file" >&2
            "${_narabio_sudo[@]}" sed -i -E '/^Types:/{/deb-src/!s/\bdeb\b/deb deb-src/}' "$file"
            changed=1
        fi
    done
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [[ -f "$file" ]] || continue
        if grep -Eq '^deb[[:space:]]' "$file" && ! grep -Eq '^deb-src[[:space:]]' "$file"; then
            echo "Adding deb-src lines to $file" >&2
            "${_narabio_sudo[@]}" sed -i -E 's/^deb([[:space:]].*)$/deb\1\ndeb-src\1/' "$file"
            changed=1
        fi
    done
    ((changed))
}

_narabio_have_source() {
    apt-cache showsrc qt6-base 2>/dev/null | grep -qxF "Version: $1"
}

# narabio_qt_source_entries VERSION
# Makes apt know the source package qt6-base VERSION, adding the archive's
# source entries where they are missing. Messages go to stderr.
narabio_qt_source_entries() {
    local version=$1
    _narabio_sudo=()
    if ((EUID != 0)); then
        _narabio_sudo=(sudo)
    fi
    if ! _narabio_have_source "$version"; then
        echo "== Adding the source entries of the archive to apt" >&2
        if _narabio_add_deb_src; then
            "${_narabio_sudo[@]}" apt-get update >&2
        fi
        if ! _narabio_have_source "$version"; then
            echo "error: apt finds no source package qt6-base $version" >&2
            return 1
        fi
    fi
}

# narabio_qt_fetch_source VERSION WORK
# Fetches and unpacks qt6-base VERSION into the folder WORK and prints the
# folder of the unpacked source. Messages go to stderr.
narabio_qt_fetch_source() {
    local version=$1 work=$2
    narabio_qt_source_entries "$version" || return 1
    # apt's download user writes the source package there.
    chmod 755 "$work"
    (cd "$work" && apt-get source --only-source "qt6-base=$version") >&2
    find "$work" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*'
}

# narabio_qt_install BUILD PREFIX WORK
# Installs the build into WORK/install and moves it to PREFIX when complete,
# so that a broken run leaves no prefix behind. The few files that name their
# place (qt-cmake and the like) name the final one.
narabio_qt_install() {
    local build=$1 prefix=$2 work=$3
    cmake --install "$build" --prefix "$work/install"
    touch "$work/install/.complete"
    rm -rf "$prefix"
    mv "$work/install" "$prefix"
}
