#!/usr/bin/env bash
# End-to-end run of large generations under an address-space limit.
#
#   threads_limit_test.sh PROGRAM PERMUTATIONS [ARTIFACT_DIR]
#
# Starts PROGRAM on a private Xvfb server with its address space limited to
# 1 GB and makes all 3,628,800 permutations of ten letters twenty times, with
# 初期化 in between. The workers that share a large step each take a stack and
# may take a heap of their own; under the limit the step must run on as many
# of them as fit, so every generation ends with the whole list and no message,
# and the program lives on. Afterwards 円順列化 and 単一化 of the same list run
# as well, and the list of the last generation, copied, is the exact text
# (PERMUTATIONS prints it).
#
# Exit codes: 0 passed, 1 failed, 77 skipped (no X server, or no way to limit
# the address space here).
set -euo pipefail

if (($# < 2)); then
    echo "usage: $0 PROGRAM PERMUTATIONS [ARTIFACT_DIR]" >&2
    exit 2
fi
program=$1
permutations=$2
artifacts=${3:-}

readonly LETTERS='ABCDEFGHIJ'
readonly LIMIT_MB=1024
readonly ROUNDS=20

# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

command -v prlimit >/dev/null 2>&1 || skip "prlimit is not installed"
prlimit --as=$((LIMIT_MB << 20)) -- true 2>/dev/null || skip "prlimit cannot limit the address space"

# The program's own process (the one below prlimit's exec chain).
program_pid() { pgrep -P "$app_pid" | head -n 1; }

memory() {
    local pid
    pid=$(program_pid) || true
    [[ -n "$pid" && -r "/proc/$pid/status" ]] || return 0
    awk '/^VmHWM:/ { rss = $2 } /^VmPeak:/ { as = $2 } /^Threads:/ { t = $2 }
        END { printf "peak resident %d MB, peak address space %d MB, %d threads", rss / 1024, as / 1024, t }' \
        "/proc/$pid/status"
}

# no_message STEP: no message box is open, and the program runs.
no_message() {
    app_alive || fail "the program ended during $1: $(tail -n 3 "$workdir/app.log" | tr '\n' ' ')"
    local box
    for box in "$DIALOG_TITLE" '情報'; do
        [[ -z "$(find_windows "$box")" ]] || fail "a message box ($box) appeared during $1"
    done
}

# Every message box is logged with its text.
export QT_LOGGING_RULES='narabio.messages.info=true'
start_program prlimit --as=$((LIMIT_MB << 20)) --
click edit1
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 40 "$LETTERS"
click count 10
"$permutations" "$LETTERS" >"$workdir/expected"

for ((round = 1; round <= ROUNDS; round++)); do
    click sbPM
    # The generation and its display take well under a second; a click that
    # comes while they run waits for them.
    sleep 0.6
    no_message "順　　列 $round"
    if ((round < ROUNDS)); then
        click SBinit
        sleep 0.2
        no_message "初期化 $round"
    fi
done
log "$ROUNDS generations of 3,628,800 entries: no message; $(memory)"

copy_expect "the last 順　　列" "$workdir/expected"
no_message "順列コピー"
log "the list of the last generation is exact; $(memory)"

# The rewrites and the single-ising of that list run on as many workers as fit too.
click sbCir
sleep 1
no_message "円順列化"
click sbOne
sleep 1.5
no_message "単一化"
# 10!/10 circular arrangements, each entry followed by "-".
LC_ALL=C awk '{
        sub(/\r$/, "")
        best = $0
        for (i = 2; i <= length($0); i++) {
            r = substr($0, i) substr($0, 1, i - 1)
            if (r < best) best = r
        }
        if (!(best in seen)) { seen[best] = 1; printf "%s-\r\n", best }
    }' "$workdir/expected" >"$workdir/circular"
copy_expect "円順列化 and 単一化" "$workdir/circular"
log "円順列化 and 単一化: $(($(wc -l <"$workdir/circular"))) entries, exact; $(memory)"
log "PASS"
