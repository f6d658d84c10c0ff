#!/usr/bin/env bash
# End-to-end run of what a screen reader finds in the window over the
# accessibility bus (AT-SPI), driven by the keyboard alone.
#
#   accessibility_tree_test.sh PROGRAM [ARTIFACT_DIR]
#
# Starts a private session bus and accessibility bus beside the private Xvfb
# server, and PROGRAM with its accessibility always on. Then, through a client
# of the bus: the window is a frame named by its caption; no picture is left
# in the tree (the arrows are decoration, the logo is a button); the buttons
# carry their keys as key bindings; the logo's Press action opens the about
# message. The permutations and steps are made by their keys; while the
# results panel's popup menu is open its items are in the tree, and pressing
# すべてコピー copies the list; the history's characters stand one line below
# the other, the newest inside the panel.
#
# Exit codes: 0 passed, 1 failed, 77 skipped (no X server, or no session or
# accessibility bus could be started here).
set -euo pipefail

if (($# < 1)); then
    echo "usage: $0 PROGRAM [ARTIFACT_DIR]" >&2
    exit 2
fi
program=$1
artifacts=${2:-}

here=$(dirname "${BASH_SOURCE[0]}")
client="$here/accessibility_client.py"

session_bus_pid=''
a11y_launcher_pid=''
e2e_cleanup() {
    local pid
    for pid in "$a11y_launcher_pid" "$session_bus_pid"; do
        if [[ -n "$pid" ]]; then kill "$pid" 2>/dev/null || true; fi
    done
}

# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$here/lib.sh"
# shellcheck source-path=SCRIPTDIR source=a11y_bus.sh
source "$here/a11y_bus.sh"
check_accessibility_tools
start_accessibility_buses

# key KEYS...: keys pressed in the window, as a keyboard user does.
key() {
    xdotool windowfocus --sync "$win" 2>/dev/null || true
    xdotool key --clearmodifiers "$@"
    sleep 0.4
}

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# shellcheck disable=SC2119 # no wrapper
start_program
# The program's own process, below timeout.
pid=$(pgrep -P "$app_pid" | head -n 1)
[[ -n "$pid" ]] || fail "the program's process was not found"
"$PYTHON" "$client" "$pid" wait 30 2>"$workdir/client.log" ||
    fail "the program's panels did not appear on the accessibility bus: $(cat "$workdir/client.log")"
log "the program ($pid) is on the accessibility bus"

expect "the window" "frame $CAPTION" frame
expect "the pictures in the tree" "" images
expect "the key of 順列" "Alt+P" keybinding 順列
expect "the key of 同文字分離" "Alt+W" keybinding 同文字分離
expect "the key of the count 10" "Alt+0" keybinding 10
log "a frame named $CAPTION, no pictures, keys as key bindings"

ask press ナラビオについて >/dev/null
about=$(wait_window 情報 10) || fail "the logo's Press action did not open the about message"
xdotool windowfocus --sync "$about" 2>/dev/null || true
xdotool key Return
wait_no_window 情報 10 || fail "the about message did not close on Return"
log "the logo's Press action opened the about message"

# history_lines: the lines of the history, as the client reads them.
history_lines() {
    local text
    text=$(ask history)
    [[ "$text" == "''" ]] && echo 0 && return
    echo $(($(grep -o '\\n' <<<"$text" | wc -l) + 1))
}

# step KEY LINES: KEY, and the history has LINES lines. A key pressed while a
# command runs is dropped, so each waits for the one before.
step() {
    local i
    key "$1"
    for ((i = 0; i < 25; i++)); do
        (($(history_lines) == $2)) && return 0
        sleep 0.2
    done
    fail "the history has $(history_lines) lines after $1, not $2"
}

# ABCD taken three at a time, then thirty steps, all by their keys.
key alt+3
step alt+p 1
expect "the history after Alt+P" "' 順\u3000\u3000列\u3000      24'" history
for ((i = 2; i <= 31; i += 2)); do
    step alt+d "$i"
    step alt+u $((i + 1))
done
log "Alt+3, Alt+P and thirty steps by their keys"

# The popup menu, opened by the keyboard's menu key over the results panel.
click memo1
xdotool key --clearmodifiers Menu
sleep 0.5
expect "the open popup menu's items" "コピー
すべてコピー
説明
行番号" menu
ask press すべてコピー >/dev/null
sleep 0.5
read_clipboard "$workdir/copied"
[[ $(wc -c <"$workdir/copied") == $((24 * 5)) ]] ||
    fail "すべてコピー from the tree copied $(describe "$workdir/copied")"
log "the popup menu's items are in the tree, and すべてコピー copies"

# The history's characters: lines 0, 1 and 30 one below the other, the newest
# inside the panel.
places=$(ask places 0 1 29 30)
log "history places: $(echo "$places" | tr '\n' ' ')"
read -r _ top0 _ <<<"$(sed -n 1p <<<"$places")"
read -r _ top1 _ <<<"$(sed -n 2p <<<"$places")"
read -r _ top29 _ <<<"$(sed -n 3p <<<"$places")"
read -r _ top30 height30 <<<"$(sed -n 4p <<<"$places")"
read -r _ panel_top panel_height <<<"$(sed -n 5p <<<"$places")"
((top0 < top1 && top1 < top29 && top29 < top30)) ||
    fail "the history's lines do not stand one below the other: $places"
((top30 >= panel_top && top30 + height30 <= panel_top + panel_height)) ||
    fail "the newest history line is not inside the panel: $places"
log "PASS"
