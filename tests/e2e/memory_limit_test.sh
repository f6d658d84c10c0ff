#!/usr/bin/env bash
# End-to-end run under a memory limit.
#
#   memory_limit_test.sh PROGRAM [ARTIFACT_DIR]
#
# Makes a child control group with a 3 GB memory limit (cgroup v1's memory
# controller, else a cgroup v2 group under the test's own one), starts PROGRAM
# in it on a private Xvfb server and asks for the 10^9 permutations with
# repetition of ten letters, taken nine at a time (8 GB). The program must
# refuse with its memory warning, stay alive and keep nothing: no step is
# recorded, 順列コピー stays closed, and a small request afterwards still runs.
# The group is removed afterwards.
#
# Exit codes: 0 passed, 1 failed, 77 skipped (no X server, or no control group
# with a memory limit could be made here).
set -euo pipefail

if (($# < 1)); then
    echo "usage: $0 PROGRAM [ARTIFACT_DIR]" >&2
    exit 2
fi
program=$1
artifacts=${2:-}

readonly LIMIT_BYTES=$((3 * 1024 * 1024 * 1024))

cgroup_dir=''
handed_on=''  # the cgroup v2 parent that the test made hand on the memory controller
e2e_cleanup() {
    if [[ -n "$cgroup_dir" && -d "$cgroup_dir" ]]; then
        # The program has ended; a group without processes can be removed.
        local _
        for _ in 1 2 3 4 5 6 7 8 9 10; do
            rmdir "$cgroup_dir" 2>/dev/null && break
            sleep 0.2
        done
        [[ -d "$cgroup_dir" ]] && echo "e2e: could not remove the control group $cgroup_dir" >&2
    fi
    if [[ -n "$handed_on" ]]; then
        echo -memory >"$handed_on/cgroup.subtree_control" 2>/dev/null || true
        handed_on=''
    fi
    return 0
}

# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# --- a control group with a memory limit -----------------------------------------

# group_directory TYPE OPTION GROUP: the directory of GROUP (a path in the
# hierarchy) under the first mount of file system TYPE whose super options
# include OPTION ("" for any), from this process's mount table.
group_directory() {
    local type=$1 option=$2 group=$3 root point
    read -r root point < <(awk -v type="$type" -v option="$option" '{
            for (i = 7; i <= NF && $i != "-"; i++) {}
            if ($(i + 1) != type) next
            if (option != "" && index("," $(i + 3) ",", "," option ",") == 0) next
            print $4, $5; exit }' /proc/self/mountinfo) || return 1
    [[ -n "$point" ]] || return 1
    if [[ "$root" == / ]]; then
        echo "$point${group%/}"
    elif [[ "$group" == "$root" || "$group" == "$root"/* ]]; then
        echo "$point${group#"$root"}"
    else
        return 1
    fi
}

# make_group_v1: a child of the memory controller's group, with the limit.
make_group_v1() {
    local group parent
    group=$(awk -F: 'index("," $2 ",", ",memory,") { print $3; exit }' /proc/self/cgroup)
    [[ -n "$group" ]] || return 1
    parent=$(group_directory cgroup memory "$group") || return 1
    [[ -w "$parent" ]] || return 1
    mkdir "$parent/narabio-e2e-$$" 2>/dev/null || return 1
    cgroup_dir="$parent/narabio-e2e-$$"
    echo "$LIMIT_BYTES" >"$cgroup_dir/memory.limit_in_bytes" 2>/dev/null || return 1
    [[ $(cat "$cgroup_dir/memory.limit_in_bytes") == "$LIMIT_BYTES" ]] || return 1
    log "cgroup v1 group $cgroup_dir, memory.limit_in_bytes $LIMIT_BYTES"
}

# make_group_v2: a child of the test's own group, with memory.max.
make_group_v2() {
    local group parent
    group=$(sed -n 's/^0:://p' /proc/self/cgroup)
    [[ -n "$group" ]] || return 1
    parent=$(group_directory cgroup2 '' "$group") || return 1
    [[ -w "$parent" ]] || return 1
    grep -qw memory "$parent/cgroup.controllers" 2>/dev/null || return 1
    # The children get the memory controller only where the parent hands it on;
    # a group with processes of its own (other than the root) cannot.
    if ! grep -qw memory "$parent/cgroup.subtree_control"; then
        echo +memory >"$parent/cgroup.subtree_control" 2>/dev/null || return 1
        handed_on=$parent
    fi
    mkdir "$parent/narabio-e2e-$$" 2>/dev/null || return 1
    cgroup_dir="$parent/narabio-e2e-$$"
    echo "$LIMIT_BYTES" >"$cgroup_dir/memory.max" 2>/dev/null || return 1
    [[ $(cat "$cgroup_dir/memory.max") == "$LIMIT_BYTES" ]] || return 1
    log "cgroup v2 group $cgroup_dir, memory.max $LIMIT_BYTES"
}

if ! make_group_v1; then
    e2e_cleanup
    cgroup_dir=''
    if ! make_group_v2; then
        e2e_cleanup
        cgroup_dir=''
        skip "no control group with a memory limit can be made here"
    fi
fi

# --- the run --------------------------------------------------------------------

# The program starts inside the group: the shell moves itself in, then becomes it.
# shellcheck disable=SC2016
start_program bash -c 'echo $$ >"$0/cgroup.procs" && exec "$@"' "$cgroup_dir"
app_in_group=$(head -n 1 "$cgroup_dir/cgroup.procs")
[[ -n "$app_in_group" ]] || fail "the program is not in the control group"
log "program $app_in_group runs in the group: $(grep -E '^(0::|[0-9]+:([^:]*,)?memory)' "/proc/$app_in_group/cgroup" | tr '\n' ' ')"

# Something that is certainly not the program's: a copy must replace it.
printf 'e2e: nothing copied' | xclip -quiet -i -selection clipboard >/dev/null 2>&1 &
clip_pid=$!
sleep 0.2

click edit1
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 40 'ABCDEFGHIJ'
click count 9
click sbPM2

dialog=$(wait_window "$DIALOG_TITLE" 20) || {
    app_alive || fail "the program ended after 重複順列 of 10^9 entries (killed for memory?)"
    fail "no warning appeared after 重複順列 of 10^9 entries"
}
log "a warning appeared"

# The refusal came before the memory was spent: the group is far below its
# limit and never reached it.
usage=$(cat "$cgroup_dir/memory.usage_in_bytes" 2>/dev/null || cat "$cgroup_dir/memory.current")
((usage < LIMIT_BYTES / 4)) || fail "the group uses $usage bytes after the refusal"
if [[ -f "$cgroup_dir/memory.failcnt" ]]; then
    [[ $(cat "$cgroup_dir/memory.failcnt") == 0 ]] || fail "the group reached its memory limit"
else
    grep -qx 'oom_kill 0' "$cgroup_dir/memory.events" || fail "the group ran out of memory"
fi
log "the group uses $((usage >> 20)) MB of its $((LIMIT_BYTES >> 20)) MB"

# OK closes the warning; the program goes on.
xdotool windowfocus --sync "$dialog" 2>/dev/null || true
xdotool key Return
wait_no_window "$DIALOG_TITLE" 10 || fail "the warning did not close on Return"
sleep 0.3
app_alive || fail "the program ended after the warning"
[[ -n "$(find_windows "$DIALOG_TITLE")" ]] && fail "another message box followed the warning"

# Nothing was kept: 順列コピー is closed (the clipboard keeps what it held).
click copyall
sleep 0.3
read_clipboard "$workdir/clip"
printf 'e2e: nothing copied' >"$workdir/untouched"
cmp -s "$workdir/clip" "$workdir/untouched" ||
    fail "順列コピー after the refusal changed the clipboard: $(describe "$workdir/clip")"
log "nothing was kept: 順列コピー is closed"

# A request that fits runs as usual: 100 permutations with repetition, AA to JJ.
click count 2
click sbPM2
for a in A B C D E F G H I J; do
    for b in A B C D E F G H I J; do printf '%s\r\n' "$a$b"; done
done >"$workdir/expected-pairs"
copy_expect "重複順列 of two" "$workdir/expected-pairs"
app_alive || fail "the program ended"
log "重複順列 of two afterwards: 100 entries, as expected"
log "PASS"
