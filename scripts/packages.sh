# shellcheck shell=bash disable=SC2034
# Shared by scripts/run and scripts/test: the Debian packages the build needs,
# and a function that installs the ones that are missing.

# The packages that build the program, its tests and the Debian package are
# the Build-Depends of debian/control (with those of the tests, marked
# <!nocheck>), and the ones that running it in place wants are its Recommends
# (fonts, Qt's translations, the sound library): read from there, so that
# debian/control is the one list. build-essential is what every Debian build
# takes for granted; dpkg-dev makes the package.

# narabio_control_field FIELD: the packages of a relation field of
# debian/control, the first of each set of alternatives, without versions,
# architectures and build profiles; debhelper-compat stands for debhelper.
narabio_control_field() {
    local control
    control="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/debian/control"
    awk -v field="$1" '
        /^[^ \t#]/ { on = (index($0, field ":") == 1); if (on) print substr($0, length(field) + 2); next }
        on && /^[ \t]/ { print }
    ' "$control" | tr ',' '\n' | sed -e 's/|.*//' -e 's/([^)]*)//g' -e 's/\[[^]]*\]//g' \
        -e 's/<[^>]*>//g' -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//' |
        sed -e 's/^debhelper-compat$/debhelper/' | grep -v -e '^$' -e '^\$' | sort -u
}
mapfile -t NARABIO_BUILD_PACKAGES < <({
    printf '%s\n' build-essential dpkg-dev
    narabio_control_field Build-Depends
    narabio_control_field Recommends
} | sort -u)

# What the tests need on top: the format check, a virtual X server and the
# tools that drive the real window and read its clipboard (libx11-dev: the
# test's close helper), and a private session and accessibility bus with a
# client of the latter (AT-SPI through the system Python's GObject bindings).
NARABIO_TEST_PACKAGES=(
    clang-format
    xvfb xauth xdotool xclip x11-utils libx11-dev
    # GNU time: the peak memory of the program in the close check's test
    time
    dbus-daemon dbus-bin dbus-session-bus-common at-spi2-core python3-gi gir1.2-atspi-2.0
    # the checkers of the Debian package, its desktop entry and AppStream metadata
    lintian desktop-file-utils appstream appstream-compose
)

# The window's F1 benchmark (bench/f1_window.sh): the virtual X server and the
# tools of the end-to-end tests, the XTest extension for its key presses and a
# compiler for its client, and stress-ng to keep every core busy.
NARABIO_BENCH_PACKAGES=(
    build-essential
    xvfb xauth xdotool xclip x11-utils libx11-dev libxtst-dev
    stress-ng
)

# The ThreadSanitizer stage of the tests: clang and LLVM's OpenMP runtime with
# its Archer tool, which tells ThreadSanitizer how the runtime's threads meet.
NARABIO_TSAN_PACKAGES=(
    clang-14 libomp-14-dev
)

# What scripts/windows-test needs: the mingw-w64 cross compiler with posix
# threads, GoogleTest's sources to build for Windows, wine64 to run the
# programs, Qt's Japanese texts to ship beside narabio.exe, the virtual X
# server and the tools of the end-to-end test (and a compiler and libx11-dev
# for its close helper), and zip and NSIS for the portable zip and the
# installer. Installed without recommends: those are wine's sound, video and
# graphics drivers, which the programs here never load, and would more than
# double the time the installation takes.
NARABIO_WINDOWS_PACKAGES=(
    cmake ninja-build
    g++-mingw-w64-x86-64-posix googletest
    wine64
    qt6-translations-l10n
    xvfb xauth xdotool xclip x11-utils build-essential libx11-dev
    zip nsis
)

# What scripts/windows-qt needs to build Qt for Windows from Debian's source
# package: dpkg-dev for apt-get source, the mingw-w64 cross compiler with
# posix threads, and the host's Qt 6 tools and their CMake files (moc, rcc and
# uic of the same version run during the build); perl runs Qt's header sync.
NARABIO_WINDOWS_QT_PACKAGES=(
    cmake ninja-build dpkg-dev perl
    g++-mingw-w64-x86-64-posix
    qt6-base-dev qt6-base-dev-tools
)

# What scripts/web-qt and scripts/web need: Debian's emscripten (with its
# clang, lld and binaryen) and the system's Python to run it, the Qt source
# tools of scripts/windows-qt, the IPA Gothic faces and fontTools to slim
# them for the page, Node.js to run the test programs, and Chromium for the
# page's end-to-end test (driven by playwright-core from npm).
NARABIO_WEB_PACKAGES=(
    cmake ninja-build dpkg-dev perl
    emscripten python3
    qt6-base-dev qt6-base-dev-tools
    fonts-ipafont-gothic fonttools
    nodejs chromium
)

# narabio_install_packages [--no-install-recommends] PACKAGE...
# Installs those of the given packages that dpkg does not report as installed.
# Runs apt-get update first, and only when something is missing.
narabio_install_packages() {
    local apt_options=()
    if [[ "${1-}" == --no-install-recommends ]]; then
        apt_options+=("$1")
        shift
    fi
    local missing=() pkg status
    for pkg in "$@"; do
        status=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)
        if [[ "$status" != "installed" ]]; then
            missing+=("$pkg")
        fi
    done
    if ((${#missing[@]} == 0)); then
        echo "== All required Debian packages are installed."
        return 0
    fi

    local sudo=()
    if ((EUID != 0)); then
        if ! command -v sudo >/dev/null 2>&1; then
            echo "error: these packages are missing and sudo is not available: ${missing[*]}" >&2
            echo "       install them as root: apt-get install ${missing[*]}" >&2
            return 1
        fi
        sudo=(sudo)
    fi
    echo "== Installing missing Debian packages: ${missing[*]}"
    "${sudo[@]}" apt-get update
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${apt_options[@]}" \
        "${missing[@]}"
}
