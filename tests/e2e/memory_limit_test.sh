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

# shellcheck source-path=SCRIPTDIR source=memory_group.sh
source "$(dirname "${BASH_SOURCE[0]}")/memory_group.sh"
e2e_cleanup() { remove_memory_group; }

# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# --- a control group with a memory limit -----------------------------------------

make_memory_group "$LIMIT_BYTES" || skip "no control group with a memory limit can be made here"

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
usage=$(memory_group_usage)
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
