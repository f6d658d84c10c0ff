#!/usr/bin/env bash
# The time from a press of F1 to the question "中断します" in the real window,
# with every core busy with other work.
#
#   bench/f1_window.sh [--no-load] PROGRAM [PRESSES]
#
# Starts PROGRAM on a private Xvfb server (the end-to-end tests' helpers,
# tests/e2e/lib.sh) and, unless --no-load is given, `stress-ng --cpu N` on all N
# cores for the whole run. It makes the 10^8 permutations with repetition of
# ABCDEFGHIJ taken eight at a time, then runs 円順列化 on them again and again,
# each time going back with 戻る. While a step runs, F1 is pressed at random
# points through the XTest extension (bench/f1_press.cpp) and the time until
# the question's window is mapped is taken; the question is answered with
# Cancel, so that the step goes on and can be interrupted again. It stops after
# PRESSES questions (default 40) and prints the median, the 95th percentile and
# the largest time and the share over 50 ms. The program logs each message box
# as it has made it, just before showing it, so that the time splits into the
# part until the box is made (X delivering the key, the wait for the next
# event pump, the poll) and the part from there to the mapped window.
#
# A press that finds no step running (it ended meanwhile) brings no question;
# the window keeps it for the next step, which asks at once. Such presses are
# counted apart and their late questions are answered, not measured.
#
# F1_TIMES names a file that receives the single figures: for each question the
# milliseconds from the press to the mapped window and from the box made to the
# mapped window ("-" when the log line was not found).
# F1_PRESS names a built press client (narabio_f1_press); without it the
# client is compiled from bench/f1_press.cpp. Nothing is asserted: the exit
# status is 0 unless the run itself failed.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
load=1
if [[ "${1-}" == --no-load ]]; then
    load=0
    shift
fi
if (($# < 1 || $# > 2)); then
    echo "usage: $0 [--no-load] PROGRAM [PRESSES]" >&2
    exit 2
fi
program=$(realpath "$1")
wanted=${2:-40}
readonly LETTERS='ABCDEFGHIJ'
readonly COUNT=8
# Running out of the X server's and the program's time limits (lib.sh), the
# run stops early with what it has.
readonly TIME_BUDGET=200

# shellcheck source-path=SCRIPTDIR source=../scripts/packages.sh
source "$root/scripts/packages.sh"
narabio_install_packages "${NARABIO_BENCH_PACKAGES[@]}"

stress_pid=''
e2e_cleanup() {
    if [[ -n "$stress_pid" ]]; then
        kill "$stress_pid" 2>/dev/null || true
        wait "$stress_pid" 2>/dev/null || true
    fi
}

# shellcheck source-path=SCRIPTDIR source=../tests/e2e/lib.sh
source "$root/tests/e2e/lib.sh"

press=${F1_PRESS:-}
if [[ -z "$press" ]]; then
    press="$workdir/f1_press"
    c++ -std=c++20 -O2 -o "$press" "$root/bench/f1_press.cpp" -lXtst -lX11 ||
        fail "the press client could not be built (libxtst-dev)"
fi
[[ -x "$press" ]] || fail "press client not found: $press"

cores=$(nproc)
if ((load)); then
    stress-ng --cpu "$cores" --timeout 290s --quiet >"$workdir/stress.log" 2>&1 &
    stress_pid=$!
    log "stress-ng --cpu $cores running"
fi

# Every message box is logged, with the time since boot (CLOCK_MONOTONIC, in
# milliseconds), just before it is shown.
export QT_LOGGING_RULES='narabio.messages.info=true'
export QT_MESSAGE_PATTERN='%{time boot} %{message}'
# shellcheck disable=SC2119 # no wrapper
start_program
started=$SECONDS
pid=$(pgrep -P "$app_pid" | head -n 1)
[[ -n "$pid" ]] || fail "the program's process was not found"

# cpu_ticks: the program's processor time so far, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }

# busy: whether the program used processor time in the last tenth of a second
# (an idle window uses none; a step uses one core or more).
busy() {
    local before after
    before=$(cpu_ticks)
    sleep 0.1
    after=$(cpu_ticks)
    ((after - before >= 3))
}

# wait_idle SECONDS: until the program is idle twice in a row.
wait_idle() {
    local limit=$(($1 * 5)) i quiet=0
    for ((i = 0; i < limit; i++)); do
        app_alive || fail "the program has ended"
        if busy; then quiet=0; else quiet=$((quiet + 1)); fi
        ((quiet >= 2)) && return 0
    done
    return 1
}

# wait_busy SECONDS
wait_busy() {
    local limit=$(($1 * 10)) i
    for ((i = 0; i < limit; i++)); do
        busy && return 0
    done
    return 1
}

# --- the list -------------------------------------------------------------------

click edit1
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 40 "$LETTERS"
click count "$COUNT"
click sbPM2
wait_busy 5 || fail "重複順列 did not start"
wait_idle 60 || fail "重複順列 did not end within a minute"
generated=$((SECONDS - started))
log "重複順列: 10^8 entries of $LETTERS taken $COUNT at a time (${generated} s)"

# --- the presses ----------------------------------------------------------------

: >"$workdir/times"    # press → mapped, box made → mapped, in milliseconds
measured=0
unanswered=0           # presses that found no step running
late=0                 # their questions, asked by a later step
kept=0                 # a press the window keeps for the next step
steps=0

# answer_kept: a question that a kept press brought is answered.
answer_kept() {
    ((kept)) || return 0
    local out status=0
    out=$("$press" --wait --timeout 3000) || status=$?
    if ((status == 0)); then
        kept=0
        late=$((late + 1))
    elif ((status != 3)); then
        fail "the press client failed: $out"
    fi
}

# box_made PRESS MAPPED: the time in milliseconds from the log line of the last
# question (made just before it was shown) to MAPPED, or "-" when no line lies
# between PRESS and MAPPED. The log gives milliseconds in 32 bits.
box_made() {
    local line
    line=$(grep -a ' 警告: 中断します$' "$workdir/app.log" | tail -n 1 | awk '{ print $1 }')
    awk -v made="$line" -v p="$1" -v m="$2" 'BEGIN {
        if (made == "") { print "-"; exit }
        wrap = 4294967296
        d = (m * 1000 - made * 1000) % wrap
        if (d < 0) d += wrap
        if (d > wrap / 2) d -= wrap
        if (d < -1 || d > (m - p) * 1000 + 1) { print "-"; exit }
        printf "%.3f", d < 0 ? 0 : d }'
}

# start_step CONTROL: a click without the helpers' pauses, which would take up a
# good part of the step.
start_step() {
    local where
    where=$("pos_$1")
    # shellcheck disable=SC2086
    xdotool mousemove --window "$win" $where click 1
}

while ((measured < wanted && SECONDS - started < TIME_BUDGET)); do
    wait_idle 30 || fail "the program did not come to rest"
    start_step sbCir
    steps=$((steps + 1))
    answer_kept
    # Presses at random points while the step runs; each question's Cancel lets
    # it go on.
    while ((measured < wanted)); do
        sleep "0.$(printf '%03d' $((RANDOM % 200)))"
        status=0
        out=$("$press" --timeout 2000 --busy "$pid" "$win") || status=$?
        case $status in
            0)
                read -r _ ms _ pressed _ mapped <<<"$out"
                echo "$ms $(box_made "$pressed" "$mapped")" >>"$workdir/times"
                measured=$((measured + 1))
                ;;
            3)
                unanswered=$((unanswered + 1))
                kept=1
                break
                ;;
            4)
                # A late question of a kept press: answered, then pressed again.
                kept=1
                answer_kept
                ;;
            5) break ;;
            *) fail "the press client failed (status $status): $out" ;;
        esac
    done
    wait_idle 30 || fail "円順列化 $steps did not end"
    click sbUndo
done
elapsed=$((SECONDS - started))

# --- the figures ----------------------------------------------------------------

if ((load)); then
    condition="every core busy (stress-ng --cpu $cores)"
else
    condition="no other load ($cores cores)"
fi
echo
echo "F1 → the question \"中断します\" mapped, in the window on Xvfb; $condition"
echo "$measured questions in $steps steps of 円順列化 on 10^8 entries (${elapsed} s)"
((measured > 0)) || exit 0
# column 1: press → mapped; column 2: box made → mapped ("-" unknown).
sort_column() { awk -v c="$1" '$c != "-" { print $c }' "$workdir/times" | sort -g; }
figures() {
    awk -v label="$1" -v limit="${2:-}" '{ v[NR] = $1 }
        END {
            n = NR
            if (n == 0) { printf "%-24s %8s\n", label, "-"; exit }
            med = n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
            r = int(0.95 * n); if (r < 0.95 * n) r++
            over = 0
            for (i = 1; i <= n; i++) if (v[i] > 50) over++
            printf "%-24s %8.1f %8.1f %8.1f", label, med, v[r], v[n]
            if (limit != "") printf "   %d of %d (%.0f %%)", over, n, 100 * over / n
            printf "\n" }'
}
printf '%-24s %8s %8s %8s   %s\n' "milliseconds" median p95 max "over 50 ms"
sort_column 1 | figures "press -> mapped" yes
awk '$2 != "-" { print $1 - $2 }' "$workdir/times" | sort -g | figures "  press -> box made"
sort_column 2 | figures "  box made -> mapped"
echo "the first question (the sound library is loaded then): $(awk 'NR == 1 { print $1 }' "$workdir/times") ms"
echo "presses that found no step running: $unanswered (questions asked later: $late)"
if [[ -n "${F1_TIMES:-}" ]]; then cp "$workdir/times" "$F1_TIMES"; fi
