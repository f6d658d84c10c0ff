# shellcheck shell=bash
# shellcheck disable=SC2154 # workdir is lib.sh's; client and pid the sourcing test's
# Shared by the accessibility tests, sourced after lib.sh: the tools a client
# of the accessibility bus needs, and a private session bus and accessibility
# bus (AT-SPI) beside the private X server. The sourcing test kills
# $session_bus_pid and $a11y_launcher_pid in its e2e_cleanup.

# The system's own Python, which has the GObject bindings of libatspi.
readonly PYTHON=/usr/bin/python3

# check_accessibility_tools: fails unless the buses and the client can run.
check_accessibility_tools() {
    local tool f
    for tool in dbus-daemon dbus-send; do
        command -v "$tool" >/dev/null 2>&1 || fail "$tool is not installed (./scripts/test installs it)"
    done
    a11y_launcher=''
    for f in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
        [[ -x "$f" ]] && a11y_launcher=$f && break
    done
    [[ -n "$a11y_launcher" ]] ||
        fail "the accessibility bus launcher is not installed (at-spi2-core; ./scripts/test installs it)"
    "$PYTHON" -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null ||
        fail "$PYTHON has no Atspi bindings (python3-gi, gir1.2-atspi-2.0; ./scripts/test installs them)"
}

# start_accessibility_buses: the session bus, then the accessibility bus, whose
# launcher tells its address on the session bus (org.a11y.Bus) and on the X
# server's root window; skips the test when either cannot start here.
start_accessibility_buses() {
    local i a11y_address=''
    dbus-daemon --session --fork --nopidfile --print-address=3 --print-pid=4 \
        3>"$workdir/bus-address" 4>"$workdir/bus-pid" || skip "no session bus could be started"
    # shellcheck disable=SC2034 # killed by the sourcing test's e2e_cleanup
    session_bus_pid=$(cat "$workdir/bus-pid")
    DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$workdir/bus-address")
    export DBUS_SESSION_BUS_ADDRESS
    "$a11y_launcher" --launch-immediately >"$workdir/a11y.log" 2>&1 &
    a11y_launcher_pid=$!
    for ((i = 0; i < 50; i++)); do
        a11y_address=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus \
            /org/a11y/bus org.a11y.Bus.GetAddress 2>/dev/null | tr -d ' ') || true
        [[ -n "$a11y_address" ]] && break
        kill -0 "$a11y_launcher_pid" 2>/dev/null || break
        sleep 0.1
    done
    [[ -n "$a11y_address" ]] || skip "no accessibility bus could be started"
    log "session bus $DBUS_SESSION_BUS_ADDRESS, accessibility bus $a11y_address"
}

# ask COMMAND [ARGUMENT...]: the answer of the client ($client) about the
# program ($pid) on standard output. A test that can tell more of why a query
# failed defines query_failed STATUS COMMAND..., which is called first.
ask() {
    local status=0
    "$PYTHON" "$client" "$pid" "$@" >"$workdir/answer" 2>"$workdir/client.log" || status=$?
    if ((status != 0)); then
        if declare -F query_failed >/dev/null; then query_failed "$status" "$@"; fi
        fail "the query $* failed ($status): $(cat "$workdir/client.log")"
    fi
    cat "$workdir/answer"
}

# expect WHAT EXPECTED COMMAND [ARGUMENT...]: the client's answer is EXPECTED.
expect() {
    local what=$1 expected=$2 got
    shift 2
    got=$(ask "$@")
    [[ "$got" == "$expected" ]] || fail "$what: expected $expected, got $got"
}
