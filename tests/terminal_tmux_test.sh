#!/bin/sh
# The terminal face as a person uses it: velloran --terminal runs in a tmux pane, keys are typed
# with send-keys and the screen is read with capture-pane. Every display the keys give is checked
# against the display batch mode gives for the same keys from the same start.
#
# The checks come in parts that start from a fresh state of their own, each in its own folder
# and tmux server, so that the parts can run side by side.
#
# usage: terminal_tmux_test.sh PATH/TO/velloran [face|signals|starts|looks|panels]
#        (every part in turn when none is named)
set -uf  # no globbing: keys such as * are words here
VELLORAN=$1
PARTS=${2:-face signals starts looks panels}
for part in $PARTS; do
    case $part in
    face | signals | starts | looks | panels) ;;
    *) echo "usage: $0 PATH/TO/velloran [face|signals|starts|looks|panels]" >&2; exit 2 ;;
    esac
done
WORK=$(mktemp -d)
STARTS=0
SOCKET="velloran-test-$$-$STARTS"
STATE="$WORK/state"
mkdir -m 700 "$WORK/run"
export LC_ALL=C.UTF-8
unset TMUX
# At the end the calculators still running save as their terminal goes away: their folder is
# removed once they have ended.
finish() {
    tmux -L "$SOCKET" kill-server 2>/dev/null
    tries=0
    while [ $tries -lt 100 ] && pgrep -f -- "$WORK/" >/dev/null; do
        sleep 0.1
        tries=$((tries + 1))
    done
    rm -rf "$WORK"
}
trap finish EXIT
FAILED=0
PASSED=0

T() { tmux -L "$SOCKET" -f /dev/null "$@"; }

# Starts the calculator in a pane of the given size (80 x 24 unless told), in the terminal
# $TERMINAL_TYPE and the locale $LOCALE, with the further options in $OPTIONS; the pane stays
# after the calculator ends and shows its exit code.
TERMINAL_TYPE=screen
LOCALE=C.UTF-8
OPTIONS=""
start() {
    # The calculator asked to end before saves its state (and its tape) first: the next one on the
    # same state file would find it still running and only ask it to show itself.
    if T has-session -t calc 2>/dev/null; then
        tries=0
        while [ $tries -lt 20 ]; do
            pane=$(T capture-pane -p -t calc 2>/dev/null) || break
            # After a kill the shell's words may follow the calculator's last screen on its line.
            printf '%s\n' "$pane" | grep -q 'EXIT=' && break
            sleep 0.1
            tries=$((tries + 1))
        done
    fi
    T kill-server 2>/dev/null
    # The calculator of the last start holds the state's lock until it has saved and ended (its
    # start may still be writing the state back): the next one waits for that.
    tries=0
    while [ $tries -lt 100 ] && pgrep -f -- "--state $STATE" >/dev/null; do
        sleep 0.1
        tries=$((tries + 1))
    done
    # A server of its own each time: a client may not reach a server that is still going away.
    STARTS=$((STARTS + 1))
    SOCKET="velloran-test-$$-$STARTS"
    T new-session -d -x "${1:-80}" -y "${2:-24}" -s calc \
        "env TERM=$TERMINAL_TYPE LC_ALL=$LOCALE XDG_RUNTIME_DIR=$WORK/run $VELLORAN --terminal --state $STATE $OPTIONS; echo EXIT=\$?; sleep 600"
    T set-option -s escape-time 0
}

screen() { T capture-pane -p -t calc; }

# The display line as batch mode prints it: the texts between the display window's borders (the
# first and the last character of the line) with their blanks closed up.
display() { screen | sed -n 4p | sed 's/^.//; s/.$//; s/  */ /g; s/^ //; s/ $//'; }

fail() {
    echo "FAIL: $1"
    screen | sed 's/^/    | /'
    FAILED=$((FAILED + 1))
}

pass() {
    echo "ok: $1"
    PASSED=$((PASSED + 1))
}

# Waits up to ten seconds until the screen shows the text.
wait_for() {
    tries=0
    while [ $tries -lt 100 ]; do
        screen | grep -F -q -- "$1" && return 0
        sleep 0.1
        tries=$((tries + 1))
    done
    return 1
}

expect_screen() {
    if wait_for "$1"; then pass "$2"; else fail "$2: the screen does not show '$1'"; fi
}

# Waits until the display line is the text given.
expect_display() {
    tries=0
    while [ $tries -lt 100 ]; do
        [ "$(display)" = "$1" ] && { pass "$2 shows '$1'"; return 0; }
        sleep 0.1
        tries=$((tries + 1))
    done
    fail "$2: the display is '$(display)', not '$1'"
}

# The pane as it was before the calculator took it: the normal screen, no mouse reports, the
# cursor shown.
# Stopped, the display shows X, a number, for good: two and a half seconds by the clock without
# Running, more than twice the blink's period of a second (a time that has to pass: no event
# says that a run will not start), looked at every tenth of a second, within ten seconds.
now_ms() { date +%s%3N; }
expect_stopped() {
    deadline=$(($(now_ms) + 10000))
    since=""
    while [ "$(now_ms)" -lt $deadline ]; do
        if display | grep -q '^[0-9,.-][0-9,.-]*$'; then
            [ -n "$since" ] || since=$(now_ms)
            [ $(($(now_ms) - since)) -ge 2500 ] && { pass "$1"; return 0; }
        else
            since=""
        fi
        sleep 0.1
    done
    fail "$2"
}

expect_put_back() {
    flags=$(T display-message -p -t calc '#{alternate_on} #{mouse_any_flag} #{cursor_flag}')
    if [ "$flags" = "0 0 1" ]; then
        pass "the terminal is put back after $1"
    else
        fail "after $1 the pane's alternate screen, mouse and cursor flags are '$flags'"
    fi
}

# The calculator's process in the pane, once it has drawn its face: a signal sent before would
# find the pane's shell still starting it, or a calculator not yet ready for it.
calculator() {
    wait_for "Ctrl+Q quit" || return 1
    pane_pid=$(T display-message -p -t calc '#{pane_pid}')
    tries=0
    while [ $tries -lt 100 ]; do
        pgrep -P "$pane_pid" -f -- "--terminal" && return 0
        sleep 0.1
        tries=$((tries + 1))
    done
    return 1
}

# A click of the left button on a character cell (line and column from 0), as xterm reports it.
click() {
    x=$(printf '%x' $((33 + $2)))
    y=$(printf '%x' $((33 + $1)))
    T send-keys -t calc -H 1b 5b 4d 20 "$x" "$y" 1b 5b 4d 23 "$x" "$y"
}

# Types keys into the pane and checks the display against batch mode given the batch tokens of
# all keys typed since the state was fresh ($BATCH), and, when given, against the text expected.
BATCH=""
step() {
    keys=$1
    tokens=$2
    expected=${3:-}
    BATCH="$BATCH $tokens"
    for key in $keys; do
        case $key in
        Enter | Escape | Down | Right | BSpace | C-* | KP*) T send-keys -t calc "$key" ;;
        *) T send-keys -t calc -l "$key" ;;
        esac
    done
    # shellcheck disable=SC2086
    batch=$("$VELLORAN" --batch $BATCH </dev/null 2>/dev/null | sed 's/  */ /g; s/^ //; s/ $//')
    if [ -n "$expected" ] && [ "$batch" != "$expected" ]; then
        fail "batch mode gives '$batch' for$BATCH, not '$expected'"
    fi
    expect_display "$batch" "keys '$keys'"
}

# The face, its labels and colours, the keys, a program and its run, the register windows,
# a resize, the state across a new start, one calculator per state file.
part_face() {
    # --- the face and the mortgage payment
    start
    expect_screen "Ctrl+Q quit" "the face is drawn"
    expect_screen "[Ret]" "the legend names the keyboard keys"
    step "360n6gi100000vp" "360 n 6 g i 100000 PV PMT" "-599.55"

    # --- every label the window's face prints, the brackets too, in the face's characters
    for label in "P/R" "PRGM" "REG" "PREFIX" "OFF" "SHOW" "BST" "─ BOND ─" "─ DEPRECIATION ─" \
        "─ CLEAR ─" "x̄w" "ŷ,r" "x̂,r" "CF₀" "CFⱼ" "Nⱼ" "yˣ" "eˣ" "x≷y" "R↓" "Σ−"; do
        expect_screen "$label" "the legend shows $label"
    done
    # The brackets stand over the keys they group: BOND over PRICE and YTM, CLEAR from Σ to REG.
    bracket_line=$(screen | grep -n "BOND" | cut -d: -f1)
    if screen | sed -n "$((bracket_line + 1))p" | grep -q "^ PRICE    YTM     SL "; then
        pass "the brackets stand over their keys"
    else
        fail "the line under the brackets is not the f labels PRICE, YTM, SL"
    fi
    # The f labels read on white as on black: not yellow (in eight colours red, orange in 256).
    f_line=$(T capture-pane -e -p -t calc | grep "AMORT")
    if echo "$f_line" | grep -q '\[[0-9;]*31m' && ! echo "$f_line" | grep -q '\[[0-9;]*33m'; then
        pass "the f labels are red in eight colours"
    else
        fail "the f labels are not red in eight colours: $f_line"
    fi

    # --- F1 says on the title line where the user's guide is (the file the window's F1 opens),
    # presses no face key, and the next key puts the title back
    T send-keys -t calc F1
    expect_screen "guide: " "F1 tells where the user's guide is"
    guide=$(screen | sed -n 1p | sed 's/.*guide: //; s/ *$//')
    if [ -f "$guide" ] && [ "${guide##*/}" = "Velloran.htm" ]; then
        pass "the guide named by F1 is there"
    else
        fail "F1 names '$guide', not the user's guide"
    fi
    expect_display "-599.55" "F1 presses no face key"

    # --- an error and its clearing
    step "1 Enter 0/" "1 ENTER 0 /" "Error 0"
    expect_screen "Error 0: improper math" "the title line names the error's meaning"
    if T capture-pane -e -p -t calc | sed -n 4p | grep -q '\[[0-9;]*31m'; then
        pass "the error is shown in red"
    else
        fail "the error is not shown in red"
    fi
    step "Escape" "CLx" "0.00"
    expect_screen "Ctrl+Q quit" "the key after F1 and the error puts the title back"

    # --- the stack window: T, Z and Y beside the display, on and off with 12 RCL g divide
    for key in 3 Enter 4 Enter 5 Enter 1 2 l g /; do
        case $key in
        Enter) T send-keys -t calc Enter ;;
        *) T send-keys -t calc -l "$key" ;;
        esac
    done
    expect_screen "T 3.00" "the stack window shows T"
    expect_screen "Z 4.00" "the stack window shows Z"
    expect_screen "Y 5.00" "the stack window shows Y"
    T send-keys -t calc -l "12lg/"
    BATCH="$BATCH 3 ENTER 4 ENTER 5 ENTER 12 RCL g / 12 RCL g /"
    expect_display "12.00" "the stack window is off again"
    step "Escape" "CLx" "0.00"

    # --- a program recorded and run
    step "f r" "f R/S"
    expect_screen "PRGM" "program mode shows PRGM"
    step "2 *" "2 *"
    step "f r" "f R/S"
    step "21r" "21 R/S" "42.00"

    # --- the keys whose touch shows something before their release acts
    T send-keys -t calc -l "f"
    T send-keys -t calc Enter
    expect_screen "4200000000" "f ENTER shows the full mantissa while it is held"
    step "" "f ENTER" "42.00"
    step "5 Right" "5 SST"
    step "g Right" "g SST"

    # --- a run that goes on blinks Running until any key stops it
    step "f r 1 + g Down 001 f r" "f R/S 1 + g RDN 0 0 1 f R/S"
    T send-keys -t calc -l "r"
    expect_screen "Running" "a run shows Running"
    blank=0
    tries=0
    while [ $tries -lt 30 ]; do
        [ -z "$(display)" ] && { blank=1; break; }
        sleep 0.1
        tries=$((tries + 1))
    done
    if [ $blank = 1 ]; then pass "Running blinks"; else fail "Running does not blink"; fi
    T send-keys -t calc -l "q"
    expect_stopped "a key stops the run" "the run did not stop"
    BATCH=""  # where a run is stopped is the machine's own: no batch run compares after it
    stopped_at=$(display)

    # --- the register window and the hints
    T send-keys -t calc -l "gl"
    expect_screen "FINANCIAL REGISTERS" "g RCL opens the register windows"
    expect_screen "N   : 360.00" "the register window shows n"
    expect_screen "PMT : -599.55" "the register window shows PMT"
    # The 7 typed there, then h: once the hints are up the 7 has been read, and the face is
    # back with the display as it was.
    T send-keys -t calc -l "7"
    expect_screen "DATA STORAGE" "keys do not reach the calculator on the register windows"
    T send-keys -t calc -l "h"
    expect_screen "COPY:  press [STO] [g] [Backspace]" "h opens the hints"
    T send-keys -t calc Escape
    expect_screen "Ctrl+Q quit" "Escape returns to the face"
    expect_display "$stopped_at" "the 7 typed on the register windows reached nothing: the display"
    T send-keys -t calc -l "gl"
    expect_screen "FINANCIAL REGISTERS" "g RCL opens the register windows again"
    T send-keys -t calc -l "l"
    expect_screen "Ctrl+Q quit" "RCL's key, which opened them, closes the register windows"

    # --- a resize below the smallest size and back
    T resize-window -t calc -x 60 -y 20
    expect_screen "at least 80 x 24" "a small terminal gets a message"
    expect_screen "this one is 60 x 20" "the message gives the size"
    T send-keys -t calc -l "5"
    T resize-window -t calc -x 100 -y 30
    expect_screen "Ctrl+Q quit" "the face comes back at a larger size"
    shown=$(display)

    # --- the state kept after quitting and starting again; the terminal put back
    T send-keys -t calc C-q
    expect_screen "EXIT=0" "Ctrl+Q ends the calculator"
    expect_put_back "Ctrl+Q"
    start
    expect_display "$shown" "the display after a new start"
    T send-keys -t calc -l "gl"
    expect_screen "PMT : -599.55" "the registers after a new start"
    click 21 4
    expect_screen "Ctrl+Q quit" "a click on the close mark returns to the face"

    # --- one calculator per state file
    T new-window -t calc \
        "env TERM=screen XDG_RUNTIME_DIR=$WORK/run $VELLORAN --terminal --state $STATE; echo EXIT=\$?; sleep 600"
    if wait_for "is running already" && wait_for "EXIT=0"; then
        pass "a second start on the same state is refused"
    else
        fail "a second start was not refused"
    fi
    T kill-window -t calc:1
}

# A job stopped by a key of no face key; the state saved through SIGTERM, SIGKILL and during a
# run; the terminal put back after a crash.
part_signals() {
    start
    # The loop that R/S would start, in program memory.
    step "f r 1 + g Down 001 f r" "f R/S 1 + g RDN 0 0 1 f R/S"
    # --- a key with no face key stops a long calculation and does nothing else: the program in
    # memory, a loop, does not start
    T send-keys -t calc -l "50000v8000F1e9n1e9ft"
    expect_screen "Running" "straight-line depreciation over 10^9 years shows Running"
    T send-keys -t calc Tab
    expect_stopped "Tab stops the job and starts no run" "Tab did not stop the job alone"
    T send-keys -t calc Escape
    expect_display "0.00" "CLx after the stopped job"

    # --- a closing signal saves and puts the terminal back
    click 8 51  # the g label line of the 7 key's cell, in the top row of the legend
    expect_display "$("$VELLORAN" --batch 7)" "a click on the 7 key"
    calculator=$(calculator)
    kill -TERM "$calculator"
    expect_screen "EXIT=0" "SIGTERM ends the calculator"
    expect_put_back "SIGTERM"
    start
    expect_display "7.00" "the number keyed before SIGTERM was saved"

    # --- the state saved while the calculator runs: a kill that leaves no time to save loses nothing
    T send-keys -t calc -l "123"
    T send-keys -t calc Enter
    expect_display "123.00" "a number entered"
    # The state file holds it within a few seconds: a copy of it loads with 123.00 in X.
    tries=0
    while [ $tries -lt 100 ]; do
        cp "$STATE" "$WORK/copy" 2>/dev/null
        [ "$("$VELLORAN" --batch --state "$WORK/copy" </dev/null)" = "123.00" ] && break
        sleep 0.1
        tries=$((tries + 1))
    done
    kill -KILL "$(calculator)"
    expect_screen "Killed" "SIGKILL ends the calculator"
    start
    expect_display "123.00" "the number entered before SIGKILL was saved"

    # --- keys typed just before R/S are saved while the run goes on: a kill during it loses none
    T send-keys -t calc -l "fr"
    T send-keys -t calc Down  # f R-DOWN in program mode: CLEAR PRGM
    T send-keys -t calc -l "1+g"
    T send-keys -t calc Down
    T send-keys -t calc -l "001fr7s5r"
    expect_screen "Running" "the counting run goes on"
    # The continuous save writes the state within a second or so of the keys: the kill comes once
    # a copy of the state file holds the 7 in R5.
    tries=0
    while [ $tries -lt 100 ]; do
        cp "$STATE" "$WORK/copy" 2>/dev/null
        [ "$("$VELLORAN" --batch --state "$WORK/copy" RCL 5 </dev/null)" = "7.00" ] && break
        sleep 0.1
        tries=$((tries + 1))
    done
    kill -KILL "$(calculator)"
    expect_screen "Killed" "SIGKILL ends the calculator during the run"
    cp "$STATE" "$WORK/copy" 2>/dev/null
    if [ "$("$VELLORAN" --batch --state "$WORK/copy" RCL 5 </dev/null)" = "7.00" ]; then
        pass "STO 5 keyed just before R/S was saved during the run"
    else
        fail "STO 5 keyed just before R/S was lost to SIGKILL during the run"
    fi
    start

    # --- a crash puts the terminal back as well
    kill -SEGV "$(calculator)"
    expect_screen "EXIT=" "SIGSEGV ends the calculator"
    expect_put_back "SIGSEGV"
    start
    kill -QUIT "$(calculator)"
    expect_screen "EXIT=" "SIGQUIT ends the calculator"
    expect_put_back "SIGQUIT"
}

# Starts without a display, in a small terminal, with the numeric keypad, the OFF key, a program
# loaded at the start.
part_starts() {
    start
    # --- without a display, in a terminal, the window's start tells of --terminal
    T new-window -t calc "env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR=$WORK/run $VELLORAN --state $WORK/other; echo EXIT=\$?; sleep 600"
    expect_screen "start it with --terminal" "the no-display message names --terminal"
    T send-keys -t calc:1 C-d
    T kill-window -t calc:1

    # --- a terminal too small from the start
    T send-keys -t calc C-q
    start 40 10
    expect_screen "Velloran needs a terminal" "a start in a small terminal gets the message"
    T send-keys -t calc C-q
    expect_screen "EXIT=0" "Ctrl+Q ends it in a small terminal too"

    # --- the numeric keypad, where the terminal's description names its keys
    TERMINAL_TYPE=xterm-256color
    SAVED_STATE=$STATE
    STATE="$WORK/keypad"  # a fresh state, as batch mode's
    start
    BATCH=""
    step "2 KPEnter 3 KP+ KP7 KP*" "2 ENTER 3 + 7 *" "35.00"
    T send-keys -t calc C-q
    TERMINAL_TYPE=screen
    STATE=$SAVED_STATE

    # --- the OFF key (f CLx) ends the calculator as Ctrl+Q does
    start
    T send-keys -t calc -l "42"
    T send-keys -t calc Enter
    expect_display "42.00" "a number entered before OFF"
    T send-keys -t calc -l "f"
    T send-keys -t calc Escape
    expect_screen "EXIT=0" "OFF ends the calculator"
    expect_put_back "OFF"
    start
    expect_display "42.00" "the number entered before OFF was saved"
    T send-keys -t calc C-q

    # --- a program loaded at the start is there and runs
    printf '001  2\n002  ×\n' >"$WORK/double.txt"
    OPTIONS="--load-program $WORK/double.txt"
    start
    expect_screen "Ctrl+Q quit" "the face is drawn with --load-program"
    T send-keys -t calc -l "21r"
    expect_display "42.00" "the loaded program runs"
    T send-keys -t calc C-q
    OPTIONS=""
}

# Readable without UTF-8, in 256 colours, with NO_COLOR and without colours.
part_looks() {
    # --- readable without UTF-8 and without colours
    LOCALE=C
    start
    expect_screen "[S]     [+]" "without UTF-8 the legend is drawn"
    expect_screen "  S+  " "without UTF-8 the labels are spelled in ASCII"
    for label in "x-bar w" "y-hat,r" "x-hat,r" "CF0" "CFj" "Nj" "y^x" "R-DOWN" "PREFIX" " BOND " \
        " CLEAR "; do
        expect_screen "$label" "without UTF-8 the legend shows $label"
    done
    if screen | LC_ALL=C grep -q '[^ -~]'; then
        fail "without UTF-8 the screen shows characters outside ASCII"
    else
        pass "without UTF-8 the screen is ASCII"
    fi
    T send-keys -t calc C-q
    LOCALE=C.UTF-8
    TERMINAL_TYPE=screen-256color
    start
    expect_screen "AMORT" "the face is drawn in 256 colours"
    f_line=$(T capture-pane -e -p -t calc | grep "AMORT")
    g_line=$(T capture-pane -e -p -t calc | grep "DATE")
    if echo "$f_line" | grep -q '38;5;166m' && echo "$g_line" | grep -q '38;5;32m'; then
        pass "in 256 colours the labels are an orange and a blue that read on white and on black"
    else
        fail "in 256 colours the f and g labels are not orange 166 and blue 32"
    fi
    T send-keys -t calc C-q
    # NO_COLOR: no colour anywhere, the error marked in reverse as on a terminal without colours.
    T kill-server 2>/dev/null
    STARTS=$((STARTS + 1))
    SOCKET="velloran-test-$$-$STARTS"
    T new-session -d -x 80 -y 24 -s calc \
        "env TERM=screen-256color NO_COLOR=1 LC_ALL=C.UTF-8 XDG_RUNTIME_DIR=$WORK/run $VELLORAN --terminal --state $WORK/nocolor; echo EXIT=\$?; sleep 600"
    T set-option -s escape-time 0
    expect_screen "AMORT" "the face is drawn with NO_COLOR"
    # The start writes the fresh state file back once the first screen is up, before any key.
    tries=0
    while [ $tries -lt 50 ] && ! [ -s "$WORK/nocolor" ]; do sleep 0.1; tries=$((tries + 1)); done
    if [ -s "$WORK/nocolor" ]; then pass "the start writes the state"; else fail "the start wrote no state"; fi
    T send-keys -t calc -l "1"
    T send-keys -t calc Enter
    T send-keys -t calc -l "0/"
    expect_display "Error 0" "the error with NO_COLOR"
    if T capture-pane -e -p -t calc | grep -q '\[[0-9;]*3[0-7]m\|38;5;'; then
        fail "with NO_COLOR set the screen has colours"
    else
        pass "NO_COLOR turns the colours off"
    fi
    if T capture-pane -e -p -t calc | sed -n 4p | grep -q '\[[0-9;]*7m'; then
        pass "with NO_COLOR the error is shown in reverse"
    else
        fail "with NO_COLOR the error is not marked"
    fi
    T send-keys -t calc C-q
    TERMINAL_TYPE=screen
    LOCALE=C.UTF-8
    TERMINAL_TYPE=vt100
    start
    expect_screen "AMORT" "without colours the f labels are there"
    T send-keys -t calc -l "1"
    T send-keys -t calc Enter
    T send-keys -t calc -l "0/"
    expect_display "Error 0" "without colours the error is shown"
    if T capture-pane -e -p -t calc | sed -n 4p | grep -q '\[[0-9;]*7m'; then
        pass "without colours the error is shown in reverse"
    else
        fail "without colours the error is not marked"
    fi
    T send-keys -t calc C-q
    expect_screen "EXIT=0" "Ctrl+Q ends it on a terminal without colours"
}

# Undo and redo, the tape and the schedule beside the face.
part_panels() {
    # --- undo and redo, the tape and the schedule beside the face
    TERMINAL_TYPE=screen
    rm -f "$STATE" "$STATE.tape"
    start 130 26
    T send-keys -t calc -l "6"
    T send-keys -t calc Enter
    T send-keys -t calc -l "7*"
    expect_display "42.00" "6 ENTER 7 x"
    T send-keys -t calc C-z
    expect_display "7" "Ctrl+Z takes back the x"
    T send-keys -t calc C-z
    expect_display "6.00" "Ctrl+Z again takes back the 7"
    T send-keys -t calc C-y
    T send-keys -t calc C-y
    expect_display "42.00" "Ctrl+Y twice puts both back"
    T send-keys -t calc C-y
    expect_screen "Nothing to redo" "a redo with nothing to put back says so"
    T send-keys -t calc C-t
    expect_screen "Tape (Ctrl+T closes)" "Ctrl+T shows the tape beside the face"
    expect_screen "7 × → 42.00" "the tape shows the operation and its result"
    expect_screen "undo → 7" "the tape shows the undo"
    # The tape's commands: Ctrl+Shift+C puts the whole tape on the clipboard (OSC 52, which tmux
    # keeps as a buffer), Ctrl+Shift+S saves it as text beside the state file, Ctrl+Shift+X clears
    # it; tmux reports those keys apart from Ctrl+C once the calculator asks for it. Alt+S saves too,
    # for terminals that cannot tell them.
    T set-option -s extended-keys on
    T set-option -s set-clipboard on
    T send-keys -t calc C-S-c
    expect_screen "tape copied to the clipboard" "Ctrl+Shift+C says the tape is copied"
    if T show-buffer 2>/dev/null | grep -q "^7 × → 42.00$"; then
        pass "Ctrl+Shift+C puts the tape on the clipboard"
    else
        fail "the clipboard does not hold the tape"
    fi
    T send-keys -t calc C-S-s
    expect_screen "tape saved to $STATE.tape.txt" "Ctrl+Shift+S says where the tape is saved"
    if grep -q "^7 × → 42.00$" "$STATE.tape.txt" && ! grep -q "velloran tape" "$STATE.tape.txt" &&
        [ "$(stat -c %a "$STATE.tape.txt")" = 600 ]; then
        pass "the saved tape is its text alone, private to the user"
    else
        fail "the saved tape is not the tape's text"
    fi
    T send-keys -t calc C-S-x
    expect_screen "tape cleared" "Ctrl+Shift+X says the tape is cleared"
    if screen | grep -q "42.00$"; then fail "the cleared tape still shows its lines"; else
        pass "Ctrl+Shift+X clears the tape"; fi
    T send-keys -t calc -l "3"
    T send-keys -t calc Enter
    rm -f "$STATE.tape.txt"
    T send-keys -t calc M-s
    expect_screen "tape saved to" "Alt+S saves the tape too"
    if [ "$(cat "$STATE.tape.txt" 2>/dev/null)" = "3 ENTER" ]; then
        pass "after a clear the saved tape holds only what came after"
    else
        fail "the tape saved after a clear is wrong: $(cat "$STATE.tape.txt" 2>/dev/null)"
    fi
    T send-keys -t calc C-t
    T send-keys -t calc -l "f230gn6.5gi300000v0Fp"
    expect_display "-1,896.20" "a mortgage's payment"
    T send-keys -t calc C-a
    expect_screen "1-12  -19,401.28   -3,353.12  296,646.88" "Ctrl+A shows the schedule's first year"
    T send-keys -t calc C-d
    expect_screen "NPV at i 0.54 %: -0.0001" "Ctrl+D shows the diagram with its NPV"
    T send-keys -t calc C-q
    expect_screen "EXIT=0" "Ctrl+Q ends it with a panel shown"
    if grep -q "3 ENTER" "$STATE.tape" && ! grep -q "7 × → 42.00" "$STATE.tape"; then
        pass "the tape is kept beside the state file"
    else
        fail "the tape file does not hold the tape"
    fi
}

for part in $PARTS; do
    "part_$part"
done
echo "$PASSED passed, $FAILED failed"
[ $FAILED -eq 0 ]
