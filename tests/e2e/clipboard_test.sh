#!/usr/bin/env bash
# End-to-end run of a large copy under an address-space limit.
#
#   clipboard_test.sh PROGRAM CLOSER PERMUTATIONS [ARTIFACT_DIR]
#
# Starts PROGRAM on a private Xvfb server with its address space limited to
# 1000 MB, makes all 3,628,800 permutations of ten letters and copies them with
# 順列コピー. Then other programs paste (xclip, asking for UTF8_STRING and for
# text/plain;charset=utf-8). Either these pastes get the exact text
# (PERMUTATIONS prints it), or the copy was refused with the memory message and
# the clipboard kept what it held. After a copy, the limit is lowered to just
# above what the program uses: the UTF-8 forms are still served exactly, and a
# paste in the old 8-bit forms gets the exact text or is declined. In all cases
# the program must still be running afterwards, and it must close normally
# (CLOSER sends WM_DELETE_WINDOW).
#
# Exit codes: 0 passed, 1 failed, 77 skipped (no X server, or no way to limit
# the address space here).
set -euo pipefail

if (($# < 3)); then
    echo "usage: $0 PROGRAM CLOSER PERMUTATIONS [ARTIFACT_DIR]" >&2
    exit 2
fi
program=$1
closer=$2
permutations=$3
artifacts=${4:-}

readonly LETTERS='ABCDEFGHIJ'
readonly LIMIT_MB=1000
readonly MARKER='e2e: clipboard before the large copy'
# The start of both memory messages of a copy (before and while preparing it).
readonly NO_MEMORY='メモリーが足りないため、コピーでき'

[[ -x "$permutations" ]] || {
    echo "e2e: FAIL: permutation printer not found: $permutations" >&2
    exit 1
}

# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

command -v prlimit >/dev/null 2>&1 || skip "prlimit is not installed"
prlimit --as=$((LIMIT_MB << 20)) -- true 2>/dev/null || skip "prlimit cannot limit the address space"

# memory: the program's peak resident size and peak address space, in MB.
memory() {
    local pid
    pid=$(pgrep -P "$app_pid" | head -n 1) || true
    [[ -n "$pid" && -r "/proc/$pid/status" ]] || return 0
    awk '/^VmHWM:/ { rss = $2 } /^VmPeak:/ { as = $2 }
        END { printf "peak resident %d MB, peak address space %d MB", rss / 1024, as / 1024 }' \
        "/proc/$pid/status"
}

# paste_as TARGET FILE: another program pastes the clipboard in the form
# TARGET. Fails at once when the program ends meanwhile; returns xclip's status.
paste_as() {
    timeout 60 xclip -o -selection clipboard -t "$1" >"$2" 2>/dev/null &
    local pid=$! status=0
    while kill -0 "$pid" 2>/dev/null; do
        if ! app_alive; then
            kill "$pid" 2>/dev/null || true
            fail "the program ended while another program pasted ($1)"
        fi
        sleep 0.1
    done
    wait "$pid" || status=$?
    sleep 0.3
    app_alive || fail "the program ended after another program pasted ($1)"
    return "$status"
}

# expect_paste TARGET: a paste in the form TARGET gets the exact list.
expect_paste() {
    paste_as "$1" "$workdir/paste" || fail "the paste ($1) failed"
    cmp -s "$workdir/paste" "$workdir/expected" || fail "the paste ($1) is not the list
    expected $(describe "$workdir/expected")
    got      $(describe "$workdir/paste")"
    log "pasted as $1: the exact text; $(memory)"
}

# answer_box ID KEY: presses KEY (an access key such as alt+y) on the message box ID.
answer_box() {
    xdotool windowfocus --sync "$1" 2>/dev/null || true
    xdotool key "$2"
}

# wait_other_box OLD SECONDS: the id of a message box other than OLD once it shows.
wait_other_box() {
    local old=$1 limit=$(($2 * 10)) i id
    for ((i = 0; i < limit; i++)); do
        for id in $(find_windows "$DIALOG_TITLE"); do
            [[ "$id" != "$old" ]] && echo "$id" && return 0
        done
        app_alive || return 1
        sleep 0.1
    done
    return 1
}

# close_program CLIPBOARD: closes the window through its close request and
# answers Yes to the confirmation. CLIPBOARD is "small", or "large" when the
# clipboard holds a large text: the question about it is answered No. The
# program must then end with status 0.
close_program() {
    "$closer" "$win" || fail "the close request could not be sent"
    local dialog second i
    dialog=$(wait_window "$DIALOG_TITLE" 10) || {
        app_alive && fail "no close confirmation appeared"
        fail "the program ended without asking for confirmation"
    }
    answer_box "$dialog" alt+y
    if [[ "$1" == large ]]; then
        second=$(wait_other_box "$dialog" 10) ||
            fail "no question about the large clipboard text appeared"
        answer_box "$second" alt+n
    fi
    for ((i = 0; i < 100; i++)); do
        app_alive || break
        sleep 0.1
    done
    if app_alive; then
        [[ -n "$(find_windows "$DIALOG_TITLE")" ]] &&
            fail "an unexpected question is open after closing"
        fail "the program did not end after the close confirmation"
    fi
    local status=0
    wait "$app_pid" || status=$?
    app_pid=''
    ((status == 0)) || fail "the program ended with status $status"
}

# clipboard_is_programs: whether the program owns the clipboard now (Qt offers
# text/plain among its targets; the xclip that holds the marker does not).
clipboard_is_programs() {
    timeout 5 xclip -o -selection clipboard -t TARGETS 2>/dev/null | grep -qx 'text/plain'
}

# --- the run --------------------------------------------------------------------

# Something that is certainly not the program's: a refused copy must keep it.
printf '%s' "$MARKER" >"$workdir/marker"
xclip -quiet -i -selection clipboard "$workdir/marker" >/dev/null 2>&1 &
clip_pid=$!

# Every message box is logged with its text.
export QT_LOGGING_RULES='narabio.messages.info=true'
# glibc reserves 64 MB of address space for the heap of each thread that
# allocates, and how many of the program's threads get one varies from run to
# run (up to half a gigabyte in all). Two heaps keep the program's size steady,
# so that the limits below leave the same room in every run.
start_program env MALLOC_ARENA_MAX=2 prlimit --as=$((LIMIT_MB << 20)) --
click edit1
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 40 "$LETTERS"
click count 10
click sbPM
"$permutations" "$LETTERS" >"$workdir/expected"
log "順　　列 of $LETTERS, count 10: $(wc -c <"$workdir/expected") bytes expected; $(memory)"

# The generation takes a moment, and a click while it runs is dropped: click
# 順列コピー again until the copy lands on the clipboard or is refused. A copy
# itself takes well under the pause between two clicks.
outcome=''
for ((i = 0; i < 20; i++)); do
    app_alive || fail "the program ended while copying"
    click copyall
    for ((j = 0; j < 30; j++)); do
        if [[ -n "$(find_windows "$DIALOG_TITLE")" ]]; then
            outcome=refused
            break
        fi
        if clipboard_is_programs; then
            outcome=copied
            break
        fi
        app_alive || fail "the program ended while copying"
        sleep 0.1
    done
    [[ -n "$outcome" ]] && break
done
[[ -n "$outcome" ]] || fail "順列コピー neither copied the list nor showed a message"

if [[ "$outcome" == copied ]]; then
    log "copied; $(memory)"
    expect_paste UTF8_STRING
    expect_paste 'text/plain;charset=utf-8'

    # Now leave the program only a little more address space than it uses.
    # Serving the UTF-8 forms takes nothing; the old 8-bit forms STRING and
    # TEXT, which Qt converts when they are asked for, either still fit or are
    # declined, and the program goes on.
    pid=$(pgrep -P "$app_pid" | head -n 1)
    size_mb=$(($(awk '/^VmSize:/ { print $2 }' "/proc/$pid/status") / 1024))
    if ((size_mb + 48 < LIMIT_MB)); then
        prlimit --pid "$pid" --as=$(((size_mb + 48) << 20)) ||
            fail "the address-space limit of the running program could not be lowered"
        log "address space limited to $((size_mb + 48)) MB, 48 MB above its size"
    else
        log "address space of $size_mb MB, already close to the limit"
    fi
    for target in STRING TEXT; do
        if paste_as "$target" "$workdir/paste"; then
            cmp -s "$workdir/paste" "$workdir/expected" || fail "the paste ($target) is not the list
    expected $(describe "$workdir/expected")
    got      $(describe "$workdir/paste")"
            log "pasted as $target: the exact text"
        else
            log "pasted as $target: declined"
        fi
    done
    expect_paste UTF8_STRING
    close_program large
else
    box=$(find_windows "$DIALOG_TITLE" | head -n 1)
    read_clipboard "$workdir/paste"
    cmp -s "$workdir/paste" "$workdir/marker" || fail "a refused copy changed the clipboard
    expected $(describe "$workdir/marker")
    got      $(describe "$workdir/paste")"
    # Logged as "[narabio.messages: ]警告: TEXT".
    message=$(grep -m 1 -F "$DIALOG_TITLE: " "$workdir/app.log" || true)
    [[ "$message" == *"$NO_MEMORY"* ]] || fail "the copy was refused with another message: $message"
    log "refused: $message"
    answer_box "$box" Return
    wait_no_window "$DIALOG_TITLE" 10 || fail "the message did not close"
    sleep 0.5
    app_alive || fail "the program ended after refusing the copy"
    close_program small
fi
log "closed after the confirmation; exit status 0"
log "PASS"
