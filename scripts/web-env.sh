# shellcheck shell=bash
# Shared by scripts/web-qt and scripts/web: Debian's emscripten, dressed in
# the folder layout of an emsdk, which Qt's build files look for.
#
# Debian installs the tools in /usr/bin and the rest in /usr/share/emscripten;
# Qt wants $EMSDK/upstream/emscripten with the tools and the CMake platform
# file side by side, and a .emscripten configuration in $EMSDK. The folder is
# made anew on each run (a few links) beside the Qt cache, at a fixed place,
# because the installed Qt names its toolchain file.

narabio_web_qt_cache() {
    echo "${NARABIO_WEB_QT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/narabio/web-qt}"
}

# Sets EMSDK, EM_CONFIG, NODE_PATH and NARABIO_EMSCRIPTEN_TOOLCHAIN.
narabio_web_env() {
    local version root upstream entry
    version=$(dpkg-query -W -f='${Version}' emscripten)
    root=$(narabio_web_qt_cache)/emsdk-${version//[^A-Za-z0-9._+-]/_}
    upstream=$root/upstream/emscripten
    mkdir -p "$upstream"
    for entry in /usr/share/emscripten/*; do
        ln -sfn "$entry" "$upstream/$(basename "$entry")"
    done
    # The tools by their own names: Debian's wrapper runs the script of its name.
    for entry in /usr/bin/em*; do
        [[ "$(readlink "$entry")" == ../share/emscripten/wrapper* ]] || continue
        ln -sfn "$(readlink -f "$entry")" "$upstream/$(basename "$entry")"
    done
    # Debian's configuration, with the layout's own root written as an
    # emsdk writes it: Qt reads the quoted part as the path below $EMSDK.
    {
        echo "emsdk_path = '$root'"
        sed -e "s|^EMSCRIPTEN_ROOT = .*|EMSCRIPTEN_ROOT = emsdk_path + '/upstream/emscripten'|" \
            /usr/share/emscripten/.emscripten
    } >"$root/.emscripten"
    export EMSDK=$root
    export EM_CONFIG=$root/.emscripten
    # The tools' JavaScript needs acorn and the like, which Debian keeps there.
    export NODE_PATH=/usr/share/nodejs
    # The tools are Python scripts, started for every compile: the system's
    # Python, not a wrapper found earlier in PATH (a pyenv shim adds seconds
    # to each start).
    export EMSDK_PYTHON=/usr/bin/python3
    export NARABIO_EMSCRIPTEN_TOOLCHAIN=$upstream/cmake/Modules/Platform/Emscripten.cmake
}
