#!/usr/bin/env bash
# End-to-end run of a screen reader's queries on a huge list, under memory limits.
#
#   accessibility_test.sh PROGRAM [ARTIFACT_DIR]
#
# Starts a private session bus and accessibility bus (AT-SPI) beside the
# private Xvfb server, and PROGRAM with its accessibility always on, its address
# space limited to 4 GB and, where the machine allows one, in a control group
# with a 2.5 GB memory limit. It makes the 10^8 permutations with repetition of
# ten letters taken eight at a time (900,000,000 characters as the results
# panel reads). Then a client of the accessibility bus asks the results panel
# for its whole text, and for its first 2^27 characters, whose UTF-8 form
# alone fills the longest message D-Bus carries (128 MiB; a longer one gets
# the sender dropped off the bus): each is answered with an empty text, the
# program taking no memory for it. The first 134,000,000 characters, which fit
# in one message, are served whole. After each reply the program must run,
# still be on the bus and answer line queries exactly; at the end the history
# reads as before and no message box has been shown. The program's peak memory
# and each reply are logged.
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

readonly LETTERS='ABCDEFGHIJ'
readonly AS_LIMIT=$((4 << 30))
readonly GROUP_LIMIT=$((5 << 29))  # 2.5 GB
# 10^8 lines of eight letters, joined by "\n".
readonly CHARACTERS=899999999
readonly LAST_LINE_START=899999991
readonly BUS_LIMIT=$((1 << 27))
readonly SERVED=134000000

here=$(dirname "${BASH_SOURCE[0]}")
client="$here/accessibility_client.py"

session_bus_pid=''
a11y_launcher_pid=''
sampler_pid=''
# shellcheck source-path=SCRIPTDIR source=memory_group.sh
source "$here/memory_group.sh"
e2e_cleanup() {
    local pid
    for pid in "$sampler_pid" "$a11y_launcher_pid" "$session_bus_pid"; do
        if [[ -n "$pid" ]]; then kill "$pid" 2>/dev/null || true; fi
    done
    remove_memory_group
}

# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$here/lib.sh"

# scripts/test installs every tool; only the buses themselves may fail to start here.
command -v prlimit >/dev/null 2>&1 || fail "prlimit is not installed (./scripts/test installs it)"
prlimit --as="$AS_LIMIT" -- true 2>/dev/null || fail "prlimit cannot limit the address space"
# shellcheck source-path=SCRIPTDIR source=a11y_bus.sh
source "$here/a11y_bus.sh"
check_accessibility_tools

# --- a private session bus and accessibility bus --------------------------------

start_accessibility_buses

# --- the program under its limits -----------------------------------------------

# The program's own process (the one below the wrappers' exec chain).
program_pid() { pgrep -P "$app_pid" | head -n 1; }

memory() {
    local pid
    pid=$(program_pid) || true
    [[ -n "$pid" && -r "/proc/$pid/status" ]] || return 0
    awk '/^VmHWM:/ { rss = $2 } /^VmPeak:/ { as = $2 }
        END { if (!rss) exit 1  # a process that is ending has no figures
              printf "peak resident %d MB, peak address space %d MB", rss / 1024, as / 1024 }' \
        "/proc/$pid/status" 2>/dev/null
}

# peak_resident: the program's peak resident size in kB.
peak_resident() { awk '/^VmHWM:/ { print $2 }' "/proc/$(program_pid)/status"; }

# sample_memory: memory every tenth of a second in $workdir/memory, so that
# the figures are known even when the program is killed.
sample_memory() {
    while app_alive; do
        memory >"$workdir/memory.new" && mv "$workdir/memory.new" "$workdir/memory"
        sleep 0.1
    done
}

# query_failed STATUS COMMAND...: fails, saying so, when the program has ended
# or is no longer on the bus (the client's status 2).
query_failed() {
    local status=$1
    shift
    app_alive || fail "the program ended while asked for $*; last seen: $(cat "$workdir/memory")
    client: $(cat "$workdir/client.log")"
    if ((status == 2)); then
        fail "the program is no longer on the accessibility bus after $*
    client: $(cat "$workdir/client.log")"
    fi
}

# no_message STEP: no message box is open, and the program runs.
no_message() {
    app_alive || fail "the program ended during $1"
    local box
    for box in "$DIALOG_TITLE" '情報'; do
        [[ -z "$(find_windows "$box")" ]] || fail "a message box ($box) appeared during $1"
    done
}

# lines_answer: a line query at the start and one at the end are answered exactly.
lines_answer() {
    expect "the first line after $1" "'AAAAAAAA\\n' 0 9" at 0 line
    expect "the last line after $1" "'JJJJJJJJ' $LAST_LINE_START $CHARACTERS" \
        at "$LAST_LINE_START" line
}

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# Every message box is logged with its text.
export QT_LOGGING_RULES='narabio.messages.info=true'
if make_memory_group "$GROUP_LIMIT"; then
    # The program starts inside the group: the shell moves itself in, then becomes it.
    # shellcheck disable=SC2016
    start_program bash -c 'echo $$ >"$0/cgroup.procs" && exec "$@"' "$cgroup_dir" \
        prlimit --as="$AS_LIMIT" --
else
    log "no control group with a memory limit can be made here: the address-space limit alone"
    start_program prlimit --as="$AS_LIMIT" --
fi
pid=$(program_pid)
[[ -n "$pid" ]] || fail "the program's process was not found"
"$PYTHON" "$client" "$pid" wait 30 2>"$workdir/client.log" ||
    fail "the program's panels did not appear on the accessibility bus: $(cat "$workdir/client.log")"
log "the program ($pid) is on the accessibility bus"
sample_memory &
sampler_pid=$!

click edit1
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 40 "$LETTERS"
click count 8
click sbPM2
count=''
for ((i = 0; i < 60; i++)); do
    count=$(ask count)
    [[ "$count" == "$CHARACTERS" ]] && break
    sleep 0.5
done
[[ "$count" == "$CHARACTERS" ]] || fail "the results panel reads $count characters, not $CHARACTERS"
no_message "重複順列"
history=$(ask history)
log "重複順列 of $LETTERS, count 8: $count characters; history $history; $(memory)"
lines_answer "重複順列"

# The whole text, as GetText(0, -1) asks for it, then a range too long for a message.
peak_before=$(peak_resident)
for range in "0 -1" "0 $BUS_LIMIT"; do
    # shellcheck disable=SC2086
    answer=$(ask text $range)
    log "GetText($range): length and ends of the reply: $answer; $(memory)"
    [[ "$answer" == "0 ''" ]] || fail "GetText($range) was answered with text: $answer"
    no_message "GetText($range)"
    lines_answer "GetText($range)"
done
peak_after=$(peak_resident)
((peak_after - peak_before < 32 << 10)) ||
    fail "the refused queries took memory: peak resident from $peak_before kB to $peak_after kB"

# A long range that fits in a message is served whole.
answer=$(ask text 0 "$SERVED")
log "GetText(0, $SERVED): length and ends of the reply: $answer; $(memory)"
[[ "$answer" == "$SERVED 'AAAAAAAA\\nAAA'...'IIH\\nBEIIIIII'" ]] ||
    fail "GetText(0, $SERVED) was answered with $answer"
no_message "GetText(0, $SERVED)"
lines_answer "GetText(0, $SERVED)"

expect "the history" "$history" history
expect "the character count" "$CHARACTERS" count
no_message "the queries"
log "the program runs, is on the bus, answers line queries; list and history unchanged; $(memory)"
log "PASS"
