#!/usr/bin/env bash
# End-to-end runs of the close check and of pastes into the source edit while
# another program holds the clipboard, and of drops from another program.
#
#   close_check_test.sh PROGRAM CLOSER SILENT_OWNER XDND_SOURCE [ARTIFACT_DIR]
#
# PROGRAM runs on a private Xvfb server under a 1.5 GB address-space limit
# and, where the machine allows one, in a control group with a 1 GB memory
# limit; CLOSER sends WM_DELETE_WINDOW, SILENT_OWNER takes the clipboard and
# never answers a request for it, XDND_SOURCE drags a text onto the source
# edit and drops it.
#
# - xclip holds 400 MiB of "A". Ctrl+V in the source edit takes ten of them
#   (順　　列 of two gives 90 entries "AA"), and so does Paste in the edit's
#   context menu. With a result made, closing asks "終了しますよ" and, after
#   Yes, whether to empty the large clipboard; No closes the program with
#   status 0. Its peak resident size stays small.
# - 400 MiB of "A" dropped on the emptied source edit: it takes ten of them.
# - Texts of exactly 100000 UTF-16 code units and of 100001, in one-, two-
#   and four-byte UTF-8: only the longer ones are asked about.
# - With the silent owner, Ctrl+V holds the window up for about two seconds
#   and changes nothing, the context menu opens after about two seconds, and
#   a drop whose source never hands its text over holds the window up as
#   long and changes nothing; closing goes on within about two seconds of
#   Yes, without the question about the clipboard.
#
# Exit codes: 0 passed, 1 failed, 77 skipped (no X server, or no way to limit
# the address space here).
set -euo pipefail

if (($# < 4)); then
    echo "usage: $0 PROGRAM CLOSER SILENT_OWNER XDND_SOURCE [ARTIFACT_DIR]" >&2
    exit 2
fi
program=$1
closer=$2
silent_owner=$3
xdnd_source=$4
artifacts=${5:-}

readonly AS_LIMIT_MB=1536
readonly GROUP_LIMIT_BYTES=$((1024 * 1024 * 1024))
readonly BIG_MB=400
# What the check may take at most, the program's own size included.
readonly PEAK_LIMIT_MB=200
# Milliseconds the window may be held up by an owner that never answers: the
# program's two seconds, and the time the test takes to see the window again.
readonly HOLD_LIMIT_MS=4000
readonly CLOSE_QUESTION='終了しますよ'
readonly LARGE_QUESTION='クリップボードに大きなデータが残っています.消去しますか？'
readonly ABOUT_FIRST_LINE='ナラビオ 3.1'

[[ -x "$silent_owner" ]] || {
    echo "e2e: FAIL: silent clipboard owner not found: $silent_owner" >&2
    exit 1
}
[[ -x "$xdnd_source" ]] || {
    echo "e2e: FAIL: drag source not found: $xdnd_source" >&2
    exit 1
}

# shellcheck source-path=SCRIPTDIR source=memory_group.sh
source "$(dirname "${BASH_SOURCE[0]}")/memory_group.sh"
e2e_cleanup() { remove_memory_group; }

# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

command -v prlimit >/dev/null 2>&1 || skip "prlimit is not installed"
prlimit --as=$((AS_LIMIT_MB << 20)) -- true 2>/dev/null ||
    skip "prlimit cannot limit the address space"
[[ -x /usr/bin/time ]] || fail "GNU time is not installed (./scripts/test installs it)"
if make_memory_group "$GROUP_LIMIT_BYTES"; then
    grouped="in a control group with $((GROUP_LIMIT_BYTES >> 20)) MB"
else
    grouped='without a control group (none can be made here)'
fi

# Every message box is logged with its text, as "警告: TEXT".
export QT_LOGGING_RULES='narabio.messages.info=true'
# No session bus: the program would start one of its own (dbus-launch), which
# outlives it in the control group.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$workdir/no-bus"

now_ms() { echo $((${EPOCHREALTIME/./} / 1000)); }

# --- the clipboard's owner ------------------------------------------------------

stop_owner() {
    if [[ -n "$clip_pid" ]]; then
        kill "$clip_pid" 2>/dev/null || true
        wait "$clip_pid" 2>/dev/null || true
        clip_pid=''
    fi
}

# own_text FILE: xclip holds the text of FILE (read from standard input when
# FILE is -) on the clipboard.
own_text() {
    stop_owner
    xclip -quiet -i -selection clipboard "$1" >/dev/null 2>&1 &
    clip_pid=$!
    local i
    for ((i = 0; i < 200; i++)); do
        timeout 2 xclip -o -selection clipboard -t TARGETS 2>/dev/null | grep -qx UTF8_STRING &&
            return 0
        kill -0 "$clip_pid" 2>/dev/null || fail "xclip ended before it held the text"
        sleep 0.1
    done
    fail "xclip did not take the clipboard"
}

own_silently() {
    stop_owner
    "$silent_owner" >"$workdir/owner.out" &
    clip_pid=$!
    local i
    for ((i = 0; i < 50; i++)); do
        grep -qx owner "$workdir/owner.out" && return 0
        kill -0 "$clip_pid" 2>/dev/null || fail "the silent owner could not take the clipboard"
        sleep 0.1
    done
    fail "the silent owner did not take the clipboard"
}

# --- the program -----------------------------------------------------------------

# start_limited: starts the program under the limits; GNU time writes its peak
# resident size (in KB) to $workdir/peak when it ends.
start_limited() {
    local group=()
    # shellcheck disable=SC2016
    [[ -n "$cgroup_dir" ]] && group=(bash -c 'echo $$ >"$0/cgroup.procs" && exec "$@"' "$cgroup_dir")
    : >"$workdir/peak"
    answered=0
    start_program "${group[@]}" prlimit --as=$((AS_LIMIT_MB << 20)) -- \
        /usr/bin/time -o "$workdir/peak" -f %M
}

# peak: the peak resident size of the program that has ended, and the signal
# that ended it, if one did.
peak() {
    awk '/signal/ { how = ", " $0 } /^[0-9]+$/ { kb = $1 }
        END { printf "peak resident %d MB%s", kb / 1024, how }' "$workdir/peak"
}

# check_peak WHAT: the program that has ended stayed below the peak limit.
check_peak() {
    local kb
    kb=$(tail -n 1 "$workdir/peak")
    [[ "$kb" =~ ^[0-9]+$ ]] || fail "no peak size was recorded $1"
    ((kb < PEAK_LIMIT_MB * 1024)) || fail "$(peak) $1"
}

# The texts of the message boxes the program has shown, one a line.
messages() { sed -n -E 's/^.*(警告|情報): //p' "$workdir/app.log"; }
messages_shown() { messages | wc -l; }

# expect_message TEXT TITLE KEY SECONDS: the next message box says TEXT; KEY
# answers it (alt+y, alt+n, Return).
expect_message() {
    local limit=$(($4 * 20)) i text box
    for ((i = 0; i < limit; i++)); do
        (($(messages_shown) > answered)) && break
        app_alive || fail "the program ended instead of showing \"$1\" ($(peak))"
        sleep 0.05
    done
    text=$(messages | sed -n "$((answered + 1))p")
    [[ -n "$text" ]] || fail "\"$1\" did not appear"
    [[ "$text" == "$1" ]] || fail "\"$text\" appeared instead of \"$1\""
    answered=$((answered + 1))
    box=$(wait_window "$2" 5) || fail "the box \"$1\" is not shown"
    xdotool windowfocus --sync "$box" 2>/dev/null || true
    xdotool key "$3"
    for ((i = 0; i < 100; i++)); do
        find_windows "$2" | grep -qx "$box" || return 0
        sleep 0.05
    done
    fail "the box \"$1\" did not close"
}

# wait_end SECONDS: the program ends within SECONDS, with status 0 and no
# message box besides those answered.
wait_end() {
    local limit=$(($1 * 20)) i status=0
    for ((i = 0; i < limit; i++)); do
        app_alive || break
        sleep 0.05
    done
    app_alive && fail "the program did not end"
    (($(messages_shown) == answered)) ||
        fail "\"$(messages | sed -n "$((answered + 1))p")\" appeared"
    wait "$app_pid" || status=$?
    app_pid=''
    ((status == 0)) || fail "the program ended with status $status ($(peak))"
}

# The program's visible windows besides the main window: the context menu,
# when no message box is open.
popups() {
    xdotool search --onlyvisible --classname narabio 2>/dev/null | grep -vx "$win" || true
}

# open_edit_menu SECONDS: a right click on the source edit; the context menu
# opens within SECONDS.
open_edit_menu() {
    local limit=$(($1 * 20)) i
    # shellcheck disable=SC2046
    click_at $(pos_edit1) 3
    for ((i = 0; i < limit; i++)); do
        [[ -n "$(popups)" ]] && return 0
        app_alive || fail "the program ended instead of opening the source edit's menu ($(peak))"
        sleep 0.05
    done
    fail "the source edit's menu did not open"
}

# close_edit_menu KEY: KEY chooses an item of the open menu (p: 貼り付け) or
# closes it (Escape); the menu is gone then.
close_edit_menu() {
    local i
    xdotool key "$1"
    for ((i = 0; i < 100; i++)); do
        [[ -z "$(popups)" ]] && return 0
        app_alive || fail "the program ended after \"$1\" in the source edit's menu ($(peak))"
        sleep 0.05
    done
    fail "the source edit's menu did not close after \"$1\""
}

# drop_on_edit MODE [ARG]: another X client drags a text onto the middle of
# the source edit and drops it (see xdnd_source.cpp); what it reports is in
# $workdir/drop.out.
drop_on_edit() {
    local X Y x y
    eval "$(xdotool getwindowgeometry --shell "$win" | grep -E '^[XY]=')"
    read -r x y <<<"$(pos_edit1)"
    timeout 70 "$xdnd_source" "$win" $((X + x)) $((Y + y)) "$@" >"$workdir/drop.out" 2>&1 ||
        fail "the drag could not be made: $(cat "$workdir/drop.out")"
    grep -qx 'status accepted' "$workdir/drop.out" ||
        fail "the source edit did not take the drag: $(tr '\n' ' ' <"$workdir/drop.out")"
}

# drop_report: what the drag source reports, on one line.
drop_report() { tr '\n' ',' <"$workdir/drop.out" | sed 's/,$//; s/,/, /g'; }

# empty_edit: the source edit, emptied, has the focus.
empty_edit() {
    click edit1
    xdotool key --clearmodifiers ctrl+a BackSpace
}

make_result() {
    click edit1
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay 40 ABCD
    click count 4
    click sbPM
    sleep 0.5
}

# --- the run ---------------------------------------------------------------------

# 1. 400 MiB of "A" held by xclip; the program under the limits.
log "xclip holds $BIG_MB MiB; the program runs under an address-space limit of $AS_LIMIT_MB MB, $grouped"
own_text <(head -c "${BIG_MB}M" /dev/zero | tr '\0' A)
start_limited
make_result
"$closer" "$win" || fail "the close request could not be sent"
expect_message "$CLOSE_QUESTION" "$DIALOG_TITLE" alt+y 10
started=$(now_ms)
expect_message "$LARGE_QUESTION" "$DIALOG_TITLE" alt+n 10
asked=$(($(now_ms) - started))
wait_end 10
log "closing with a result: \"$CLOSE_QUESTION\", Yes, \"$LARGE_QUESTION\" $asked ms later, No; status 0, $(peak)"
check_peak "at closing"

own_text <(head -c "${BIG_MB}M" /dev/zero | tr '\0' A)
start_limited
click edit1
xdotool key --clearmodifiers ctrl+a ctrl+v
click count 2
click sbPM
for ((i = 0; i < 90; i++)); do printf 'AA\r\n'; done >"$workdir/expected"
copy_expect "Ctrl+V and 順　　列 of two" "$workdir/expected"
"$closer" "$win" || fail "the close request could not be sent"
expect_message "$CLOSE_QUESTION" "$DIALOG_TITLE" alt+y 10
wait_end 10
log "Ctrl+V took ten code units: 90 entries \"AA\"; closed with status 0, $(peak)"
check_peak "with the paste"

# The source edit's context menu looks at the clipboard as it opens, and its
# Paste reads the text.
own_text <(head -c "${BIG_MB}M" /dev/zero | tr '\0' A)
start_limited
click edit1
xdotool key --clearmodifiers ctrl+a
started=$(now_ms)
open_edit_menu 10
opened=$(($(now_ms) - started))
close_edit_menu p
click count 2
click sbPM
copy_expect "the menu's 貼り付け and 順　　列 of two" "$workdir/expected"
"$closer" "$win" || fail "the close request could not be sent"
expect_message "$CLOSE_QUESTION" "$DIALOG_TITLE" alt+y 10
wait_end 10
log "the source edit's menu opened $opened ms after the right click; 貼り付け took ten code units: 90 entries \"AA\"; closed with status 0, $(peak)"
check_peak "with the menu's paste"

# A drop of 400 MiB from another program.
stop_owner
start_limited
empty_edit
started=$(now_ms)
drop_on_edit big "$BIG_MB"
dropped=$(($(now_ms) - started))
app_alive || fail "the program ended with the drop ($(peak))"
grep -qx 'finished accepted' "$workdir/drop.out" ||
    fail "the drop was not taken: $(drop_report)"
click count 2
click sbPM
copy_expect "a drop of $BIG_MB MiB and 順　　列 of two" "$workdir/expected"
"$closer" "$win" || fail "the close request could not be sent"
expect_message "$CLOSE_QUESTION" "$DIALOG_TITLE" alt+y 10
wait_end 10
log "a drop of $BIG_MB MiB took ten code units in $dropped ms ($(drop_report)): 90 entries \"AA\"; closed with status 0, $(peak)"
check_peak "with the drop"

# 2. The threshold: without a result, closing asks only about the clipboard.
# CHARACTER COUNT [END]: the text is COUNT times CHARACTER, then END.
boundary_cases=(
    'A 100000'
    'A 100001'
    'é 100000'
    'é 100001'
    '😀 50000'
    '😀 50000 A'
)
for case in "${boundary_cases[@]}"; do
    read -r char count end <<<"$case"
    awk -v c="$char" -v n="$count" -v e="$end" \
        'BEGIN { for (i = 0; i < n; i++) printf "%s", c; printf "%s", e }' >"$workdir/text"
    units=$(($(iconv -f UTF-8 -t UTF-16LE "$workdir/text" | wc -c) / 2))
    own_text "$workdir/text"
    start_limited
    "$closer" "$win" || fail "the close request could not be sent"
    if ((units > 100000)); then
        expect_message "$LARGE_QUESTION" "$DIALOG_TITLE" alt+n 10
        seen='asked'
    else
        seen='not asked'
    fi
    wait_end 10
    log "$count × $char${end:-} ($units code units, $(wc -c <"$workdir/text") bytes): $seen; $(peak)"
done

# 3. An owner that never answers.
own_silently
start_limited
click edit1
started=$(now_ms)
xdotool key --clearmodifiers ctrl+v
# A click on the logo waits while the window is held up; then the about
# message opens.
click logo
expect_message "$ABOUT_FIRST_LINE" 情報 Return 20
held=$(($(now_ms) - started))
log "Ctrl+V with the silent owner: the window answered $held ms later"
((held < HOLD_LIMIT_MS)) || fail "Ctrl+V held the window up for $held ms"
# The menu opens once the owner has had its time; its 貼り付け is closed.
started=$(now_ms)
open_edit_menu 20
opened=$(($(now_ms) - started))
xdotool key p
sleep 0.5
[[ -n "$(popups)" ]] || fail "貼り付け was open in the menu with the silent owner"
close_edit_menu Escape
log "the source edit's menu with the silent owner opened $opened ms after the right click"
((opened < HOLD_LIMIT_MS)) || fail "the source edit's menu opened only after $opened ms"
# A drop whose source never hands its text over: the program ends the drop
# (XdndFinished) once it has stopped waiting for the text.
started=$(now_ms)
drop_on_edit silent
held=$(($(now_ms) - started))
grep -qx 'finished refused' "$workdir/drop.out" ||
    fail "the drop from a source that never answers was not refused: $(drop_report)"
log "a drop from a source that never answers: refused $held ms after the drag began ($(drop_report))"
((held < HOLD_LIMIT_MS)) || fail "the drop held the window up for $held ms"
# The source is still ABCD. The copy replaces the silent owner, which then
# takes the clipboard again.
click sbPM
printf '%s\r\n' ABCD ABDC ACBD ACDB ADBC ADCB BACD BADC BCAD BCDA BDAC BDCA \
    CABD CADB CBAD CBDA CDAB CDBA DABC DACB DBAC DBCA DCAB DCBA >"$workdir/expected"
copy_expect "Ctrl+V with the silent owner and 順　　列" "$workdir/expected"
own_silently
sleep 0.3
"$closer" "$win" || fail "the close request could not be sent"
expect_message "$CLOSE_QUESTION" "$DIALOG_TITLE" alt+y 10
started=$(now_ms)
wait_end 10
closed=$(($(now_ms) - started))
log "closing with the silent owner: \"$CLOSE_QUESTION\", Yes, the program ended $closed ms later without a question; $(peak)"
((closed < HOLD_LIMIT_MS)) || fail "closing took $closed ms after Yes"
log "PASS"
