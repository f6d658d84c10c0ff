#!/usr/bin/env bash
# Tests the installer of scripts/windows-package under wine, in a wine prefix
# and on a virtual X server of its own:
#   packaging/windows/check_installer.sh DIST_DIR
# For each install mode (the current user, the default; all users,
# /AllUsers): a silent install (/S) puts the files and the Start-menu entry
# ナラビオ in place and registers the uninstaller in Apps & features;
# narabio.exe starts from the installed place and shows its window; a silent
# uninstall removes every file, the entry and the uninstall key.
set -Eeuo pipefail

dist=$(realpath "${1:?usage: $0 DIST_DIR}")
shopt -s nullglob
setups=("$dist"/narabio-*-setup.exe)
((${#setups[@]} == 1)) || { echo "error: no single installer in $dist" >&2; exit 1; }
setup=${setups[0]}
version=$(basename "$setup" -setup.exe)
version=${version#narabio-}
caption="ナラビオ ${version%.*}"
key='Software\Microsoft\Windows\CurrentVersion\Uninstall\io.github.narabio.Narabio'

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
work=$(mktemp -d -t narabio-installer.XXXXXX)
export WINEPREFIX=$work/prefix
xvfb_pid=''
cleanup() {
    "$wineserver" -k 2>/dev/null || true
    "$wineserver" -w 2>/dev/null || true
    if [[ -n "$xvfb_pid" ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "installer: FAIL: $*" >&2
    exit 1
}
log() { echo "installer: $*"; }
# Any other command that fails ends the test: say which.
trap 'echo "installer: FAIL: line $LINENO: \"$BASH_COMMAND\" ended with status $?" >&2' ERR

# A virtual X server on a display it picks itself.
mkfifo "$work/display"
timeout -k 5 600 Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp \
    3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
read -r -t 20 number <"$work/display" || fail "Xvfb did not start"
export DISPLAY=":$number"
"$wine" wineboot --init >"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log" >&2; exit 1; }

# unix_path WINDOWS_PATH: the file of the prefix a Windows path names.
unix_path() { "$wine" winepath -u "$1" 2>/dev/null | tr -d '\r'; }
# reg_value ROOT NAME: a value of the uninstall key under HKCU or HKLM, empty
# when there is none. Read from an export of the key (UTF-16): wine's console
# would turn the Japanese text into its 8-bit code page.
reg_value() {
    rm -f "$work/key.reg"
    "$wine" reg export "$1\\$key" "$(winepath_w "$work/key.reg")" /y >/dev/null 2>&1 || true
    [[ -f "$work/key.reg" ]] || return 0
    iconv -f UTF-16 -t UTF-8 "$work/key.reg" | tr -d '\r' |
        sed -n "s/^\"$2\"=\"\\(.*\\)\"\$/\\1/p; s/^\"$2\"=dword:\\(.*\\)/\\1/p" |
        sed 's/\\\\/\\/g; s/\\"/"/g'
}
# shell_folder ROOT NAME: a folder of the shell (its Start menu, say).
shell_folder() {
    "$wine" reg query "$1\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders" \
        /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}
# winepath_w FILE: the Windows path of a file of this system.
winepath_w() { "$wine" winepath -w "$1" 2>/dev/null | tr -d '\r'; }

check_mode() {
    local mode=$1 root=$2 menu_name=$3 option=${4-}
    log "$mode: silent install ($(basename "$setup") /S $option)"
    # shellcheck disable=SC2086
    timeout 120 "$wine" "$setup" /S $option || fail "$mode: the installer failed"
    "$wineserver" -w || true

    local location
    location=$(reg_value "$root" InstallLocation)
    [[ -n "$location" ]] || fail "$mode: no uninstall key under $root"
    [[ "$(reg_value "$root" DisplayName)" == ナラビオ ]] || fail "$mode: DisplayName is not ナラビオ"
    [[ "$(reg_value "$root" DisplayVersion)" == "$version" ]] || fail "$mode: DisplayVersion"
    local dir menu
    dir=$(unix_path "$location")
    [[ -f "$dir/narabio.exe" && -f "$dir/translations/qtbase_ja.qm" ]] ||
        fail "$mode: the program's files are not in $location"
    [[ -f "$dir/uninstall.exe" ]] || fail "$mode: no uninstaller in $location"
    menu=$(unix_path "$(shell_folder "$root" "$menu_name")")
    [[ -f "$menu/ナラビオ.lnk" ]] || fail "$mode: no Start-menu entry ナラビオ in $menu"
    log "$mode: installed in $location, Start-menu entry and uninstall key in place"

    # The program from the installed place, as the Start-menu entry starts it.
    timeout -k 5 120 "$wine" "$dir/narabio.exe" >"$work/program.log" 2>&1 &
    local app=$! i shown=''
    for ((i = 0; i < 300; i++)); do
        if xdotool search --onlyvisible --name "^$caption\$" >/dev/null 2>&1; then
            shown=1
            break
        fi
        kill -0 "$app" 2>/dev/null || break
        sleep 0.1
    done
    [[ -n "$shown" ]] || fail "$mode: the installed program showed no window \"$caption\""
    log "$mode: the installed narabio.exe shows its window"
    kill "$app" 2>/dev/null || true
    "$wineserver" -k 2>/dev/null || true
    "$wineserver" -w 2>/dev/null || true
    wait "$app" 2>/dev/null || true

    log "$mode: silent uninstall"
    local uninstall
    uninstall=$(reg_value "$root" QuietUninstallString)
    [[ -n "$uninstall" ]] || fail "$mode: no QuietUninstallString"
    # The uninstaller copies itself away and runs from there: wait for it.
    # shellcheck disable=SC2086
    eval "timeout 120 \"\$wine\" $uninstall" || fail "$mode: the uninstaller failed"
    "$wineserver" -w || true
    [[ ! -e "$dir" ]] || fail "$mode: files are left in $location: $(find "$dir" | head -5)"
    [[ ! -e "$menu/ナラビオ.lnk" ]] || fail "$mode: the Start-menu entry is left"
    [[ -z "$(reg_value "$root" InstallLocation)" ]] || fail "$mode: the uninstall key is left"
    log "$mode: every file, the entry and the key are removed"
}

check_mode "current user" HKCU Programs
check_mode "all users" HKLM "Common Programs" /AllUsers
log PASS
