#!/usr/bin/env bash
# End-to-end run through the real window.
#
#   window_test.sh PROGRAM CLOSER [ARTIFACT_DIR]
#
# Starts PROGRAM on a private Xvfb server and uses it as a user would: types the
# source string, clicks the count and command buttons, presses F1, copies the
# results and reads them back from the clipboard with xclip. Finally closes the
# window through its close request (CLOSER sends WM_DELETE_WINDOW, there being no
# window manager) and answers the confirmation.
#
# Exit codes: 0 passed, 1 failed, 77 skipped (no X server could be started here).
# On failure ARTIFACT_DIR receives the program's output and, when ImageMagick's
# `import` is available, a screenshot.
set -euo pipefail

if (($# < 2)); then
    echo "usage: $0 PROGRAM CLOSER [ARTIFACT_DIR]" >&2
    exit 2
fi
program=$1
closer=$2
artifacts=${3:-}

# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# --- the run --------------------------------------------------------------------

# Something that is certainly not the program's: a copy must replace it.
printf 'e2e: clipboard before the first copy' | xclip -quiet -i -selection clipboard \
    >/dev/null 2>&1 &
clip_pid=$!

# shellcheck disable=SC2119 # no wrapper
start_program

# Source string and count.
click edit1
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 40 'ABCD'
click count 4

# Permutations: all 24 of ABCD, in dictionary order, each line ending in CR LF.
click sbPM
perms=(ABCD ABDC ACBD ACDB ADBC ADCB BACD BADC BCAD BCDA BDAC BDCA
    CABD CADB CBAD CBDA CDAB CDBA DABC DACB DBAC DBCA DCAB DCBA)
printf '%s\r\n' "${perms[@]}" >"$workdir/expected-perms"
[[ $(wc -c <"$workdir/expected-perms") -eq 144 ]] || fail "test setup: 144 code units expected"
copy_expect "順　　列" "$workdir/expected-perms"
log "順　　列 + 順列コピー: 24 permutations, 144 code units"

# F1 pressed while the program is idle is kept for the next command: its first
# poll asks "中断します". Cancel lets the command run to its end.
xdotool windowfocus --sync "$win" 2>/dev/null || true
xdotool key F1
sleep 0.2
click sbCir
dialog=$(wait_window "$DIALOG_TITLE" 10) ||
    fail "F1 pressed before 円順列化 did not lead to the question \"中断します\""
xdotool windowfocus --sync "$dialog" 2>/dev/null || true
xdotool key Escape
wait_no_window "$DIALOG_TITLE" 10 || fail "the question \"中断します\" did not close on Escape"
log "F1 while idle: the next command asked \"中断します\"; Cancel went on"

# Each permutation became its least rotation (the one that starts with A) plus
# "-"; the list keeps its order and length.
for p in "${perms[@]}"; do
    rest=${p%%A*}
    printf '%s\r\n' "${p#"$rest"}$rest-"
done >"$workdir/expected-rotated"
copy_expect "円順列化" "$workdir/expected-rotated"
log "円順列化 + 順列コピー: 24 circular forms"

# One copy of each, in the order of first appearance.
click sbOne
printf '%s\r\n' ABCD- ABDC- ACBD- ACDB- ADBC- ADCB- >"$workdir/expected-circular"
copy_expect "単 一 化" "$workdir/expected-circular"
log "単 一 化 + 順列コピー: the 6 circular forms"

# Close: a result exists, so the program asks "終了しますよ"; Yes closes it. The
# clipboard text is small, so no second question follows.
"$closer" "$win" || fail "the close request could not be sent"
dialog=$(wait_window "$DIALOG_TITLE" 10) || {
    app_alive && fail "no close confirmation appeared"
    fail "the program ended without asking for confirmation"
}
xdotool windowfocus --sync "$dialog" 2>/dev/null || true
xdotool key alt+y
for ((i = 0; i < 100; i++)); do
    app_alive || break
    sleep 0.1
done
if app_alive; then
    [[ -n "$(find_windows "$DIALOG_TITLE")" ]] && fail "an unexpected question is open after closing"
    fail "the program did not end after the close confirmation"
fi
status=0
wait "$app_pid" || status=$?
app_pid=''
((status == 0)) || fail "the program ended with status $status"
log "closed after the confirmation; exit status 0"
log "PASS"
