# shellcheck shell=bash
# Shared by the end-to-end tests: a private Xvfb server, the real program on it,
# and helpers that find its windows, click its controls and read the clipboard.
#
# The test sets program (and, when it needs them, closer and artifacts) and
# sources this file with "set -euo pipefail" in force. E2E_SCREEN and E2E_DPI
# give the server's screen (default 1280x1024x24) and pixels per inch (96). Sourcing makes a work
# directory, checks the tools and starts the server, or skips the test (exit 77)
# when no server can be started. The processes started here end with the test;
# a function e2e_cleanup, when the test defines one, runs after them.
#
# On failure the artifact directory receives the program's output and, when
# ImageMagick's `import` is available, a screenshot.

readonly SKIP=77
readonly CAPTION='ナラビオ 3.1'
readonly DIALOG_TITLE='警告'


# The tools talk UTF-8 (window names are matched as UTF-8 text).
export LC_ALL=C.UTF-8
# The program must run on the X server below, not on Qt's offscreen platform.
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

log() { echo "e2e: $*"; }

workdir=$(mktemp -d "${TMPDIR:-/tmp}/narabio-e2e.XXXXXX")
xvfb_pid=''
app_pid=''
clip_pid=''
display_no=''

cleanup() {
    local pid
    for pid in "$app_pid" "$clip_pid" "$xvfb_pid"; do
        if [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null; then
            kill "$pid" 2>/dev/null || true
            # Give it a moment, then make sure.
            for _ in 1 2 3 4 5 6 7 8 9 10; do
                kill -0 "$pid" 2>/dev/null || break
                sleep 0.2
            done
            kill -9 "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
        fi
    done
    # What the test itself set up around the program goes once the program has ended.
    declare -F e2e_cleanup >/dev/null && e2e_cleanup
    rm -rf "$workdir"
}
trap cleanup EXIT

save_artifacts() {
    [[ -n "${artifacts:-}" ]] || return 0
    mkdir -p "$artifacts"
    [[ -f "$workdir/app.log" ]] && cp "$workdir/app.log" "$artifacts/program-output.txt"
    if [[ -n "$display_no" ]] && command -v import >/dev/null 2>&1; then
        timeout 10 import -window root "$artifacts/failure.png" 2>/dev/null || true
        log "screenshot: $artifacts/failure.png"
    fi
}

fail() {
    echo "e2e: FAIL: $*" >&2
    save_artifacts
    if [[ -s "$workdir/app.log" ]]; then
        echo "e2e: program output:" >&2
        sed 's/^/    /' "$workdir/app.log" >&2
    fi
    exit 1
}

skip() {
    echo "e2e: SKIP: $*" >&2
    exit "$SKIP"
}

# --- tools ----------------------------------------------------------------------

[[ -x "${program:?}" ]] || fail "program not found: $program"
[[ -z "${closer:-}" || -x "$closer" ]] || fail "close helper not found: $closer"
command -v Xvfb >/dev/null 2>&1 || skip "Xvfb is not installed"
for tool in xdotool xclip xdpyinfo xauth mcookie timeout; do
    command -v "$tool" >/dev/null 2>&1 || fail "$tool is not installed (./scripts/test installs it)"
done

# --- a private X server ---------------------------------------------------------

export XAUTHORITY="$workdir/Xauthority"
: >"$XAUTHORITY"
mkdir -m 700 "$workdir/runtime"
export XDG_RUNTIME_DIR="$workdir/runtime"

start_xvfb() {
    local n tries=0
    for ((n = 99; n < 199 && tries < 10; n++)); do
        [[ -e "/tmp/.X$n-lock" || -e "/tmp/.X11-unix/X$n" ]] && continue
        tries=$((tries + 1))
        xauth -q add ":$n" . "$(mcookie)"
        # The time limit makes sure the server cannot outlive a killed test.
        timeout -k 5 280 Xvfb ":$n" -auth "$XAUTHORITY" -nolisten tcp -noreset \
            -screen 0 "${E2E_SCREEN:-1280x1024x24}" -dpi "${E2E_DPI:-96}" \
            >"$workdir/xvfb.log" 2>&1 &
        xvfb_pid=$!
        local waited
        for ((waited = 0; waited < 100; waited++)); do
            if ! kill -0 "$xvfb_pid" 2>/dev/null; then
                break
            fi
            if DISPLAY=":$n" xdpyinfo >/dev/null 2>&1; then
                display_no=$n
                export DISPLAY=":$n"
                return 0
            fi
            sleep 0.1
        done
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
        xvfb_pid=''
        xauth -q remove ":$n" 2>/dev/null || true
    done
    return 1
}

if ! start_xvfb; then
    [[ -f "$workdir/xvfb.log" ]] && sed 's/^/    /' "$workdir/xvfb.log" >&2
    skip "Xvfb could not be started"
fi
log "Xvfb on $DISPLAY, $(xdpyinfo | sed -n 's/^ *resolution: *//p')"

# --- helpers --------------------------------------------------------------------

app_alive() { kill -0 "$app_pid" 2>/dev/null; }

# find_windows NAME: ids of the visible windows whose name is exactly NAME.
find_windows() {
    xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true
}

# wait_window NAME SECONDS: prints the id of the first such window once it shows.
wait_window() {
    local name=$1 limit=$(($2 * 10)) i ids
    for ((i = 0; i < limit; i++)); do
        ids=$(find_windows "$name")
        if [[ -n "$ids" ]]; then
            head -n 1 <<<"$ids"
            return 0
        fi
        app_alive || return 1
        sleep 0.1
    done
    return 1
}

# wait_no_window NAME SECONDS
wait_no_window() {
    local name=$1 limit=$(($2 * 10)) i
    for ((i = 0; i < limit; i++)); do
        [[ -z "$(find_windows "$name")" ]] && return 0
        sleep 0.1
    done
    return 1
}

# Window geometry, read once the window is shown.
win_w=0
win_h=0

# click_at X Y [BUTTON]: a click (left unless BUTTON is given) at window
# coordinates (client area).
click_at() {
    app_alive || fail "the program has ended unexpectedly"
    xdotool mousemove --window "$win" "$1" "$2" sleep 0.1 click "${3:-1}"
    sleep 0.2
}

# Layout model. The window is laid out from design values at 110 pixels per inch
# and scaled to the screen; the factor is the pixels per inch over 110 where
# QT_FONT_DPI gives them, else it is recovered from the window's height, which
# the program sets to the bottom of the filter group plus the status bar (25
# design pixels) plus 8 screen pixels on a screen with room for it.
scale=''

# px DESIGN: a design length in screen pixels.
px() { awk -v v="$1" -v s="$scale" 'BEGIN { printf "%d", v * s + 0.5 }'; }

# scale_to_dpi V: the count buttons' own scaling, V given for 120 pixels per inch,
# at the window's pixels per inch (110 times the layout scale), halves to even.
scale_to_dpi() {
    awk -v v="$1" -v s="$scale" 'BEGIN {
        d = int(s * 110 + 0.5); x = v * d / 120; r = int(x + 0.5)
        if (r - x == 0.5 && r % 2) r--
        printf "%d", r }'
}

# Centre points of the controls the test uses, in window coordinates.
# Left column: Panel1 > Panel7 (input area, top 203) and Panel8 (operations, from 203).
pos_label1() { echo "$(px 40) $(px 22)"; }                # Label1 19,15 42x14 (input area)
pos_edit1() { echo "$(px 128) $(px 22)"; }                # Edit1 66,8 125x28
pos_count() {                                              # sbNo[i] in GroupBox1 12,45
    local i=$1 w h
    w=$(scale_to_dpi 18)
    h=$(scale_to_dpi 24)
    echo "$(($(px 12) + (i - 1) * w + 6 + w / 2)) $(($(px 45) + h - 4 + h / 2))"
}
pos_sbPM() { echo "$(px 89) $(px 148)"; }                 # GroupBox3 12,116 > 15,19 124x26
pos_sbPM2() { echo "$(px 89) $(px 174)"; }                # GroupBox3 12,116 > 15,45 124x26
pos_sbCir() { echo "$(px 89) $(px 260)"; }                # Panel8 > GroupBox2 12,5 > 15,41 124x22
pos_sbFuk() { echo "$(px 89) $(px 305)"; }                # Panel8 > GroupBox2 12,5 > 15,87 124x21
pos_sbOne() { echo "$(px 89) $(px 433)"; }                # Panel8 > GroupBox5 12,196 > 15,19 124x30
# Right area: Panel2 from 206, lowered (1 pixel); the results panel memo1 below
# its heading (34 high).
pos_memo1() { echo "$(($(px 206) + 1 + $(px 129))) $((1 + $(px 34) + $(px 50)))"; }
# Right column: Panel4 is docked right (181 wide) inside the lowered Panel2;
# Panel6 (108 high) sits above GroupBox4 (88) and Image1 (59) at its bottom.
# history_column X Y: a point of Panel4 (design values from its left, and from
# the top of Panel6), in window coordinates.
history_column() {
    local sbar left panel4_h panel6_top
    sbar=$(px 25)
    left=$((win_w - 1 - $(px 181)))
    panel4_h=$((win_h - sbar - 2))
    panel6_top=$((1 + panel4_h - $(px 255)))
    echo "$((left + $(px "$1"))) $((panel6_top + $(px "$2")))"
}
pos_sbUndo() { history_column 48 35; }                    # Panel6 > PanelUndo 7,7 83x57
pos_SBinit() { history_column 131 35; }                   # Panel6 > panelInit 90,7 83x57
pos_copyall() { history_column 89 78; }                   # Panel5 7,64 > SBCopyAll 1,1 163x27
pos_logo() { history_column 90 226; }                     # Image1 59 high at the bottom

# click CONTROL [ARG]: a left click on a control (pos_CONTROL ARG).
click() {
    local where
    where=$("pos_$1" "${@:2}")
    # shellcheck disable=SC2086
    click_at $where
}

# point_at CONTROL [ARG]: moves the pointer over a control.
point_at() {
    local where
    where=$("pos_$1" "${@:2}")
    # shellcheck disable=SC2086
    xdotool mousemove --window "$win" $where
}

# read_clipboard FILE: the clipboard's text, empty when it holds none. With
# E2E_CLIPBOARD_READER set, that command prints it instead of xclip: the
# Windows program under wine is read through the Windows clipboard, whose CR LF
# line ends wine turns into LF on their way to X11.
read_clipboard() {
    if [[ -n "${E2E_CLIPBOARD_READER:-}" ]]; then
        timeout 10 "$E2E_CLIPBOARD_READER" >"$1" 2>/dev/null || : >"$1"
    else
        timeout 5 xclip -o -selection clipboard >"$1" 2>/dev/null || : >"$1"
    fi
}

# describe FILE: a short, visible rendering of a clipboard text for messages.
describe() {
    printf '%s bytes: ' "$(wc -c <"$1")"
    head -c 300 "$1" | od -An -c | tr -s ' ' | tr -d '\n'
    echo
}

# copy_expect STEP FILE: clicks 順列コピー until the clipboard holds FILE exactly.
# The program handles the click only once the previous command has ended, so the
# copy is repeated for a while before the result counts as wrong.
copy_expect() {
    local step=$1 expected=$2 i
    for ((i = 0; i < 40; i++)); do
        click copyall
        read_clipboard "$workdir/clip"
        cmp -s "$workdir/clip" "$expected" && return 0
        sleep 0.3
    done
    local open=''
    [[ -n "$(find_windows "$DIALOG_TITLE")$(find_windows '情報')" ]] && open=' (a message box is open)'
    fail "after $step the clipboard does not hold the expected text$open
    expected $(describe "$expected")
    got      $(describe "$workdir/clip")"
}

# start_program [WRAPPER...]: starts the program (through WRAPPER, a command
# that ends by running its arguments), waits for its main window and reads the
# window's geometry and layout scale.
start_program() {
    timeout -k 5 240 "$@" "$program" >"$workdir/app.log" 2>&1 &
    app_pid=$!

    win=$(wait_window "$CAPTION" 30) || fail "no window named \"$CAPTION\" appeared"
    sleep 0.5
    eval "$(xdotool getwindowgeometry --shell "$win")"
    win_w=$WIDTH
    win_h=$HEIGHT
    # With the pixels per inch given, the layout scale is theirs over 110: the
    # window may have opened lower than its own height, on a small screen.
    if [[ -n "${QT_FONT_DPI:-}" ]]; then
        scale=$(awk -v d="$QT_FONT_DPI" 'BEGIN { printf "%.6f", d / 110 }')
    else
        scale=$(awk -v h="$win_h" 'BEGIN { printf "%.6f", (h - 8) / 574 }')
    fi
    log "window $win at $X,$Y, ${win_w}x${win_h}, layout scale $scale"
    xdotool windowfocus --sync "$win" 2>/dev/null || true
}
